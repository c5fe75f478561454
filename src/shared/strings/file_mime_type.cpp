// MIME type of a file from its extension: a built-in table overridden by the
// system's registrations (mime.types files, then the shared MIME database's
// glob files). The merged table is cached and rebuilt when one of those files
// changes on disk.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/system/native_file.h"
#include "platform/system/system_folders.h"
#include "shared/strings/str_utils.h"
#include "shared/strings/text_utils.h"

namespace kru {
namespace {

// Rows in their fixed order; for an extension listed twice the first row counts.
constexpr std::pair<const char*, const char*> kBuiltInRows[] = {
    // Web content.
    {".htm", "text/html"},
    {".html", "text/html"},
    {".xhtml", "application/xhtml+xml"},
    {".xht", "application/xhtml+xml"},
    {".css", "text/css"},
    {".js", "text/javascript"},
    {".ls", "text/javascript"},
    {".mocha", "text/javascript"},
    {".xml", "text/xml"},
    {".txt", "text/plain"},
    {".shtml", "server-parsed-html"},
    {".mht", "message/rfc822"},
    {".rss", "application/rss+xml"},
    {".rdf", "application/rdf+xml"},
    {".nml", "animation/narrative"},
    // Images.
    {".svg", "image/svg+xml"},
    {".svgz", "image/svg+xml"},
    {".png", "image/x-png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".jpe", "image/jpeg"},
    {".gif", "image/gif"},
    {".bmp", "image/bmp"},
    {".ico", "image/x-icon"},
    {".webp", "image/webp"},
    {".tif", "image/x-tiff"},
    {".xbm", "image/xbm"},
    {".cpt", "image/x-corelphotopaint"},
    {".art", "image/x-jg"},
    {".cdr", "image/x-coreldraw"},
    {".cdt", "image/x-coreldrawtemplate"},
    {".djv", "image/vnd.djvu"},
    {".djvu", "image/vnd.djvu"},
    {".ief", "image/ief"},
    {".jng", "image/x-jng"},
    {".pat", "image/x-coreldrawpattern"},
    {".pbm", "image/x-portable-bitmap"},
    {".pcx", "image/pcx"},
    {".pgm", "image/x-portable-graymap"},
    {".pict", "image/x-pict"},
    {".pnm", "image/x-portable-anymap"},
    {".pntg", "image/x-macpaint"},
    {".ppm", "image/x-portable-pixmap"},
    {".psd", "image/x-psd"},
    {".qtif", "image/x-quicktime"},
    {".ras", "image/x-cmu-raster"},
    {".rf", "image/vnd.rn-realflash"},
    {".rgb", "image/x-rgb"},
    {".rp", "image/vnd.rn-realpix"},
    {".sgi", "image/x-sgi"},
    {".targa", "image/x-targa"},
    {".wbmp", "image/vnd.wap.wbmp"},
    {".xpm", "image/x-xpixmap"},
    {".xwd", "image/x-xwindowdump"},
    {".xbm", "image/x-xbitmap"},
    // Audio.
    {".mp3", "audio/x-mpg"},
    {".mp2", "audio/x-mpg"},
    {".m4a", "audio/x-mpg"},
    {".mpga", "audio/x-mpg"},
    {".mpega", "audio/x-mpg"},
    {".aac", "audio/mp4"},
    {".wav", "audio/x-wav"},
    {".mid", "audio/midi"},
    {".midi", "audio/midi"},
    {".kar", "audio/midi"},
    {".m3u", "audio/mpegurl"},
    {".rm", "audio/x-pn-realaudio"},
    {".mjf", "audio/x-vnd.audioexplosion.mjuicemediafile"},
    {".aif", "audio/x-aiff"},
    {".aifc", "audio/x-aiff"},
    {".aiff", "audio/x-aiff"},
    {".au", "audio/basic"},
    {".snd", "audio/basic"},
    {".gsm", "audio/x-gsm"},
    {".pls", "audio/x-scpls"},
    {".qcp", "audio/vnd.qcelp"},
    {".ra", "audio/x-realaudio"},
    {".ram", "audio/x-pn-realaudio"},
    {".sd2", "audio/x-sd2"},
    {".sid", "audio/prs.sid"},
    {".wax", "audio/x-ms-wax"},
    {".wma", "audio/x-ms-wma"},
    {".m3u", "audio/x-mpegurl"},
    {".rm", "application/vnd.rn-realmedia"},
    {".mp3", "video/mpeg"},
    {".mp2", "video/mpeg"},
    // Video.
    {".ogv", "video/ogg"},
    {".mp4", "video/mpeg"},
    {".mpg", "video/mpeg"},
    {".mpe", "video/mpeg"},
    {".mpa", "video/mpeg"},
    {".mpeg", "video/x-mpeg2a"},
    {".webm", "video/webm"},
    {".mov", "video/quicktime"},
    {".qt", "video/quicktime"},
    {".moov", "video/quicktime"},
    {".avi", "video/x-msvideo"},
    {".asf", "video/x-ms-asf"},
    {".asx", "video/x-ms-asf"},
    {".dl", "video/dl"},
    {".dv", "video/dv"},
    {".flc", "video/flc"},
    {".fli", "video/fli"},
    {".gl", "video/gl"},
    {".ivf", "video/x-ivf"},
    {".lsf", "video/x-la-asf"},
    {".lsx", "video/x-la-asf"},
    {".mng", "video/x-mng"},
    {".movie", "video/x-sgi-movie"},
    {".mxu", "video/vnd.mpegurl"},
    {".qtc", "video/x-qtc"},
    {".rms", "video/vnd.rn-realvideo-secure"},
    {".rv", "video/vnd.rn-realvideo"},
    {".wm", "video/x-ms-wm"},
    {".wmp", "video/x-ms-wmp"},
    {".wmv", "video/x-ms-wmv"},
    {".wmx", "video/x-ms-wmx"},
    {".wvx", "video/x-ms-wvx"},
    {".asf", "application/vnd.ms-asf"},
    {".asx", "video/x-ms-asf-plugin"},
    {".wbmp", "image/vnd.wap.wbmp"},
    // Source and other text.
    {".323", "text/h323"},
    {".asm", "text/x-asm"},
    {".c", "text/x-csrc"},
    {".c++", "text/x-c++src"},
    {".cc", "text/x-c++src"},
    {".cpp", "text/x-c++src"},
    {".cxx", "text/x-c++src"},
    {".cs", "text/x-csharp"},
    {".h", "text/x-chdr"},
    {".h++", "text/x-c++hdr"},
    {".hh", "text/x-c++hdr"},
    {".hpp", "text/x-c++hdr"},
    {".hxx", "text/x-c++hdr"},
    {".htc", "text/x-component"},
    {".htt", "text/webviewhtml"},
    {".java", "text/x-java"},
    {".p", "text/x-pascal"},
    {".pas", "text/x-pascal"},
    {".rt", "text/vnd.rn-realtext"},
    {".rtx", "text/richtext"},
    {".sgm", "text/sgml"},
    {".sgml", "text/sgml"},
    {".uls", "text/iuls"},
    {".vcf", "text/x-vcard"},
    {".wml", "text/vnd.wap.wml"},
    {".wmls", "text/vnd.wap.wmlscript"},
    {".wsc", "text/scriptlet"},
    // Documents, archives and programs.
    {".pdf", "application/pdf"},
    {".zip", "application/x-zip-compressed"},
    {".7z", "application/x-7z-compressed"},
    {".gz", "application/x-gzip"},
    {".gzip", "application/x-gzip"},
    {".ogg", "application/ogg"},
    {".dist", "vnd.apple.installer+xml"},
    {".distz", "vnd.apple.installer+xml"},
    {".mpkg", "vnd.apple.installer+xml"},
    {".pkg", "vnd.apple.installer+xml"},
    {".cpt", "application/mac-compactpro"},
    {".a", "application/x-archive"},
    {".aab", "application/x-authorware-bin"},
    {".aam", "application/x-authorware-map"},
    {".aas", "application/x-authorware-seg"},
    {".abw", "application/x-abiword"},
    {".ace", "application/x-ace-compressed"},
    {".ai", "application/postscript"},
    {".alz", "application/x-alz-compressed"},
    {".ani", "application/x-navi-animation"},
    {".arj", "application/x-arj"},
    {".bat", "application/x-msdos-program"},
    {".bcpio", "application/x-bcpio"},
    {".boz", "application/x-bzip2"},
    {".bz", "application/x-bzip"},
    {".bz2", "application/x-bzip2"},
    {".cab", "application/vnd.ms-cab-compressed"},
    {".cat", "application/vnd.ms-pki.seccat"},
    {".ccn", "application/x-cnc"},
    {".cco", "application/x-cocoa"},
    {".cdf", "application/x-cdf"},
    {".cer", "application/x-x509-ca-cert"},
    {".chm", "application/vnd.ms-htmlhelp"},
    {".chrt", "application/vnd.kde.kchart"},
    {".cil", "application/vnd.ms-artgalry"},
    {".class", "application/java-vm"},
    {".clp", "application/x-msclip"},
    {".com", "application/x-msdos-program"},
    {".cpio", "application/x-cpio"},
    {".cqk", "application/x-calquick"},
    {".crd", "application/x-mscardfile"},
    {".crl", "application/pkix-crl"},
    {".csh", "application/x-csh"},
    {".dar", "application/x-dar"},
    {".dbf", "application/x-dbase"},
    {".dcr", "application/x-director"},
    {".deb", "application/x-debian-package"},
    {".dir", "application/x-director"},
    {".dll", "application/x-msdownload"},
    {".dmg", "application/x-apple-diskimage"},
    {".doc", "application/msword"},
    {".dot", "application/msword"},
    {".dvi", "application/x-dvi"},
    {".dxr", "application/x-director"},
    {".ebk", "application/x-expandedbook"},
    {".eps", "application/postscript"},
    {".evy", "application/envoy"},
    {".exe", "application/x-msdownload"},
    {".fdf", "application/vnd.fdf"},
    {".fif", "application/fractals"},
    {".flm", "application/vnd.kde.kivio"},
    {".fml", "application/x-file-mirror-list"},
    {".gnumeric", "application/x-gnumeric"},
    {".gtar", "application/x-gtar"},
    {".hdf", "application/x-hdf"},
    {".hlp", "application/winhlp"},
    {".hpf", "application/x-icq-hpf"},
    {".hqx", "application/mac-binhex40"},
    {".hta", "application/hta"},
    {".iii", "application/x-iphone"},
    {".ims", "application/vnd.ms-ims"},
    {".ins", "application/x-internet-signup"},
    {".iso", "application/x-iso9660-image"},
    {".jar", "application/java-archive"},
    {".karbon", "application/vnd.kde.karbon"},
    {".kfo", "application/vnd.kde.kformula"},
    {".kon", "application/vnd.kde.kontour"},
    {".kpr", "application/vnd.kde.kpresenter"},
    {".kpt", "application/vnd.kde.kpresenter"},
    {".kwd", "application/vnd.kde.kword"},
    {".kwt", "application/vnd.kde.kword"},
    {".latex", "application/x-latex"},
    {".lcc", "application/fastman"},
    {".lha", "application/x-lha"},
    {".lrm", "application/vnd.ms-lrm"},
    {".lz", "application/x-lzip"},
    {".lzh", "application/x-lzh"},
    {".lzma", "application/x-lzma"},
    {".lzo", "application/x-lzop"},
    {".lzx", "application/x-lzx"},
    {".m13", "application/x-msmediaview"},
    {".m14", "application/x-msmediaview"},
    {".man", "application/x-troff-man"},
    {".mdb", "application/x-msaccess"},
    {".me", "application/x-troff-me"},
    {".mny", "application/x-msmoney"},
    {".mpp", "application/vnd.ms-project"},
    {".ms", "application/x-troff-ms"},
    {".msi", "application/x-msi"},
    {".mvb", "application/x-msmediaview"},
    {".nix", "application/x-mix-transfer"},
    {".o", "application/x-object"},
    {".oda", "application/oda"},
    {".odb", "application/vnd.oasis.opendocument.database"},
    {".odc", "application/vnd.oasis.opendocument.chart"},
    {".odf", "application/vnd.oasis.opendocument.formula"},
    {".odg", "application/vnd.oasis.opendocument.graphics"},
    {".odi", "application/vnd.oasis.opendocument.image"},
    {".odm", "application/vnd.oasis.opendocument.text-master"},
    {".odp", "application/vnd.oasis.opendocument.presentation"},
    {".ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {".odt", "application/vnd.oasis.opendocument.text"},
    {".otg", "application/vnd.oasis.opendocument.graphics-template"},
    {".oth", "application/vnd.oasis.opendocument.text-web"},
    {".otp", "application/vnd.oasis.opendocument.presentation-template"},
    {".ots", "application/vnd.oasis.opendocument.spreadsheet-template"},
    {".ott", "application/vnd.oasis.opendocument.text-template"},
    {".p10", "application/pkcs10"},
    {".p12", "application/x-pkcs12"},
    {".p7b", "application/x-pkcs7-certificates"},
    {".p7m", "application/pkcs7-mime"},
    {".p7r", "application/x-pkcs7-certreqresp"},
    {".p7s", "application/pkcs7-signature"},
    {".package", "application/vnd.autopackage"},
    {".pfr", "application/font-tdpfr"},
    {".pko", "application/vnd.ms-pki.pko"},
    {".pl", "application/x-perl"},
    {".pnq", "application/x-icq-pnq"},
    {".pot", "application/vnd.ms-powerpoint"},
    {".pps", "application/vnd.ms-powerpoint"},
    {".ppt", "application/vnd.ms-powerpoint"},
    {".ppz", "application/vnd.ms-powerpoint"},
    {".ps", "application/postscript"},
    {".pub", "application/x-mspublisher"},
    {".qpw", "application/x-quattropro"},
    {".qtl", "application/x-quicktimeplayer"},
    {".rar", "application/x-rar-compressed"},
    {".rjs", "application/vnd.rn-realsystem-rjs"},
    {".rmf", "application/vnd.rmf"},
    {".rmp", "application/vnd.rn-rn_music_package"},
    {".rmx", "application/vnd.rn-realsystem-rmx"},
    {".rnx", "application/vnd.rn-realplayer"},
    {".rpm", "application/x-redhat-package-manager"},
    {".rsml", "application/vnd.rn-rsml"},
    {".rtsp", "application/x-rtsp"},
    {".scd", "application/x-msschedule"},
    {".scm", "application/x-icq-scm"},
    {".sda", "application/vnd.stardivision.draw"},
    {".sdc", "application/vnd.stardivision.calc"},
    {".sdd", "application/vnd.stardivision.impress"},
    {".sdp", "application/sdp"},
    {".ser", "application/java-serialized-object"},
    {".setpay", "application/set-payment-initiation"},
    {".setreg", "application/set-registration-initiation"},
    {".sh", "application/x-sh"},
    {".shar", "application/x-shar"},
    {".shw", "application/presentations"},
    {".sit", "application/x-stuffit"},
    {".sitx", "application/x-stuffitx"},
    {".skd", "application/x-koan"},
    {".skm", "application/x-koan"},
    {".skp", "application/x-koan"},
    {".skt", "application/x-koan"},
    {".smf", "application/vnd.stardivision.math"},
    {".smi", "application/smil"},
    {".smil", "application/smil"},
    {".spl", "application/futuresplash"},
    {".ssm", "application/streamingmedia"},
    {".sst", "application/vnd.ms-pki.certstore"},
    {".stc", "application/vnd.sun.xml.calc.template"},
    {".std", "application/vnd.sun.xml.draw.template"},
    {".sti", "application/vnd.sun.xml.impress.template"},
    {".stl", "application/vnd.ms-pki.stl"},
    {".stw", "application/vnd.sun.xml.writer.template"},
    {".sv4cpio", "application/x-sv4cpio"},
    {".sv4crc", "application/x-sv4crc"},
    {".svi", "application/softvision"},
    {".swf", "application/x-shockwave-flash"},
    {".swf1", "application/x-shockwave-flash"},
    {".sxc", "application/vnd.sun.xml.calc"},
    {".sxg", "application/vnd.sun.xml.writer.global"},
    {".sxi", "application/vnd.sun.xml.impress"},
    {".sxm", "application/vnd.sun.xml.math"},
    {".sxw", "application/vnd.sun.xml.writer"},
    {".t", "application/x-troff"},
    {".tar", "application/x-tar"},
    {".tbz", "application/x-bzip-compressed-tar"},
    {".tbz2", "application/x-bzip-compressed-tar"},
    {".tcl", "application/x-tcl"},
    {".tex", "application/x-tex"},
    {".texi", "application/x-texinfo"},
    {".texinfo", "application/x-texinfo"},
    {".tgz", "application/x-compressed-tar"},
    {".tlz", "application/x-lzma-compressed-tar"},
    {".torrent", "application/x-bittorrent"},
    {".tr", "application/x-troff"},
    {".trm", "application/x-msterminal"},
    {".troff", "application/x-troff"},
    {".tsp", "application/dsptype"},
    {".ttz", "application/t-time"},
    {".txz", "application/x-xz-compressed-tar"},
    {".udeb", "application/x-debian-package"},
    {".uin", "application/x-icq"},
    {".urls", "application/x-url-list"},
    {".ustar", "application/x-ustar"},
    {".vcd", "application/x-cdlink"},
    {".vor", "application/vnd.stardivision.writer"},
    {".vsl", "application/x-cnet-vsl"},
    {".wb1", "application/x-quattropro"},
    {".wb2", "application/x-quattropro"},
    {".wb3", "application/x-quattropro"},
    {".wcm", "application/vnd.ms-works"},
    {".wdb", "application/vnd.ms-works"},
    {".wks", "application/vnd.ms-works"},
    {".wmd", "application/x-ms-wmd"},
    {".wmlc", "application/vnd.wap.wmlc"},
    {".wmlsc", "application/vnd.wap.wmlscriptc"},
    {".wms", "application/x-ms-wms"},
    {".wmz", "application/x-ms-wmz"},
    {".wp5", "application/wordperfect5.1"},
    {".wpd", "application/wordperfect"},
    {".wpl", "application/vnd.ms-wpl"},
    {".wps", "application/vnd.ms-works"},
    {".wri", "application/x-mswrite"},
    {".xfdf", "application/vnd.adobe.xfdf"},
    {".xlb", "application/vnd.ms-excel"},
    {".xls", "application/vnd.ms-excel"},
    {".xpi", "application/x-xpinstall"},
    {".xps", "application/vnd.ms-xpsdocument"},
    {".xsd", "application/xml"},
    {".xul", "application/vnd.mozilla.xul+xml"},
    {".z", "application/x-compress"},
    {".zoo", "application/x-zoo"},
};

// Returns a copy with leading and trailing spaces, tabs, CRs and LFs removed, so "  text/plain \r"
// becomes "text/plain". An empty or all-blank input gives an empty string. BuildTable uses it only
// to test whether a type is blank.
std::string Trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(first, last - first + 1));
}

// Extension with its leading dot, lower-cased; empty when the last path
// component has no dot.
std::string ExtensionOf(std::string_view fileName) {
  // The last dot of the whole name is taken first. For "dir.v2/readme" the dot is at 3 but the
  // last separator is at 6, so the dot belongs to a folder and the result is empty. "Photo.JPG"
  // gives ".jpg". A name ending in a dot gives ".", which GetFileMIMEType rejects by its length.
  const auto dot = fileName.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  // Both forward and back slashes count as separators, so Windows-style paths are handled too.
  const auto sep = fileName.find_last_of("/\\");
  if (sep != std::string_view::npos && sep > dot) return {};
  return AsciiLowerCase(fileName.substr(dot));
}

using TMimeMap = std::unordered_map<std::string, std::string>;

// Reads one mime.types file, where each line is a type followed by its extensions. Every extension
// gets a dot and is lower-cased. Each one overwrites any earlier entry: a built-in row, an earlier
// line, or an earlier file. For example "image/PNG png Png" sets ".png" to "image/png". A file
// that cannot be opened makes the first getline fail, so the map is left unchanged.
void ReadMimeTypesFile(const std::string& path, TMimeMap& map) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // Everything from '#' onward is dropped, so a trailing comment after the extensions is ignored
    // as well as a whole comment line.
    if (const auto hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream fields(line);
    std::string type, ext;
    // A blank or comment-only line has no first field and is skipped. So is a line whose first
    // field has no '/', and none of its extensions are read.
    if (!(fields >> type) || type.find('/') == std::string::npos) continue;
    type = AsciiLowerCase(type);
    while (fields >> ext) map["." + AsciiLowerCase(ext)] = type;
  }
}

// One folder of the shared MIME database: "weight:type:glob[:flags]" lines.
// Only plain "*.ext" globs name an extension. Several types may claim one
// extension with the same weight; such a tie keeps the type a lower layer
// already gave when it is one of the claimants.
bool ReadMimeGlobs(const std::string& folder, TMimeMap& map) {
  // Returns false without touching the map when the folder's globs2 file cannot be opened.
  // BuildTable does not look at the result.
  std::ifstream in(folder + "/globs2");
  if (!in) return false;
  // For one extension, this holds the highest weight seen so far and every type, in file order,
  // that claimed the extension with exactly that weight.
  struct TClaim {
    int Weight = -1;
    std::vector<std::string> Types;
  };
  // Keyed by the lower-cased extension with its dot. All claims are gathered before any is merged,
  // so a later line with a higher weight can still replace an earlier one.
  std::map<std::string, TClaim> claims;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    // c1 and c2 are the first two colons. A line with fewer than two colons has no glob field and
    // is skipped. Example: "50:text/x-csrc:*.c" gives weight 50, type "text/x-csrc" and glob
    // "*.c".
    const auto c1 = line.find(':');
    const auto c2 = c1 == std::string::npos ? c1 : line.find(':', c1 + 1);
    if (c2 == std::string::npos) continue;
    // An optional fourth field of flags follows a third colon. For "50:text/x-csrc:*.c:cs" the
    // glob is still "*.c", because it is cut at c3.
    const auto c3 = line.find(':', c2 + 1);
    const std::string glob = line.substr(c2 + 1, c3 == std::string::npos ? c3 : c3 - c2 - 1);
    // Only a glob of the form "*." plus at least one character, with no '*', '?' or '[' after the
    // first character, is kept. "*.[ch]" and "README" are rejected, while "*.png" passes.
    if (glob.size() < 3 || glob.compare(0, 2, "*.") != 0 ||
        glob.find_first_of("*?[", 1) != std::string::npos)
      continue;
    // atoi gives 0 for a weight field that is not a number.
    int weight = std::atoi(line.substr(0, c1).c_str());
    const std::string type = AsciiLowerCase(line.substr(c1 + 1, c2 - c1 - 1));
    if (type.empty()) continue;
    // substr(1) keeps the dot, so "*.PNG" is stored as ".png", the same key form that ExtensionOf
    // and ReadMimeTypesFile produce.
    TClaim& claim = claims[AsciiLowerCase(glob.substr(1))];
    // A higher weight replaces the list, an equal weight joins it, and a lower weight is ignored.
    // Lines "50:a/x:*.q", "50:b/x:*.q", "80:c/x:*.q" leave weight 80 with only "c/x".
    if (weight > claim.Weight) {
      claim.Weight = weight;
      claim.Types.assign(1, type);
    } else if (weight == claim.Weight) {
      claim.Types.push_back(type);
    }
  }
  // If the map already holds one of the tied types for an extension, that entry stays. Otherwise
  // the first claimant in file order wins. With ".c" mapped to "text/x-csrc" and claimants
  // [text/x-c, text/x-csrc], ".c" is kept. Had it mapped to "text/plain", it would become
  // "text/x-c". Folders are merged one after another, so a later folder sees what earlier ones
  // set.
  for (const auto& [ext, claim] : claims) {
    auto it = map.find(ext);
    if (it != map.end() &&
        std::find(claim.Types.begin(), claim.Types.end(), it->second) != claim.Types.end())
      continue;
    map[ext] = claim.Types.front();
  }
  return true;
}

// A snapshot of one registration file, used to detect changes. The defaulted == compares every
// field, so a file that appears, vanishes, is rewritten (time or size) or is replaced by another
// file (id) all count as changes.
struct TStamp {
  std::string Path;
  bool Exists = false;
  long long Seconds = 0, Nanos = 0, Size = 0, Inode = 0;
  bool operator==(const TStamp&) const = default;
};

// Produces one stamp per mime.types file, then one per folder's globs2, in the same order
// BuildTable reads them. A change in the number or order of sources therefore also makes the
// vectors unequal.
std::vector<TStamp> StampsOf(const TMimeRegistrationFiles& sources) {
  std::vector<TStamp> stamps;
  auto add = [&stamps](const std::string& path) {
    TStamp stamp;
    stamp.Path = path;
    // When FileInfoOf gives no value, the stamp keeps Exists false and zero fields. A missing file
    // still has a stamp, so its later appearance is noticed.
    if (const std::optional<TFileInfo> info = FileInfoOf(path)) {
      stamp.Exists = true;
      stamp.Seconds = info->ModifiedSeconds;
      stamp.Nanos = info->ModifiedNanoseconds;
      stamp.Size = info->Size;
      stamp.Inode = static_cast<long long>(info->FileId);
    }
    stamps.push_back(std::move(stamp));
  };
  for (const auto& file : sources.MimeTypesFiles) add(file);
  for (const auto& folder : sources.GlobFolders) add(folder + "/globs2");
  return stamps;
}

// Builds the table in layers. Built-in rows come first, then each mime.types file in the given
// order (later ones overwrite), then each glob folder with its tie rule. The result is then
// pruned.
TMimeMap BuildTable(const TMimeRegistrationFiles& sources) {
  TMimeMap map;
  // emplace never overwrites, so for an extension listed twice the first row wins. ".m3u" keeps
  // "audio/mpegurl" and ".rm" keeps "audio/x-pn-realaudio".
  for (const auto& [ext, type] : kBuiltInRows) map.emplace(ext, type);  // first row wins
  for (const auto& file : sources.MimeTypesFiles) ReadMimeTypesFile(file, map);
  for (const auto& folder : sources.GlobFolders) ReadMimeGlobs(folder, map);
  // Final pass: drops keys shorter than two characters and types that are blank after trimming.
  // erase returns the next valid iterator, which keeps the loop correct while removing.
  for (auto it = map.begin(); it != map.end();) {
    if (it->first.size() < 2 || Trim(it->second).empty())
      it = map.erase(it);
    else
      ++it;
  }
  return map;
}

// Holds the merged table behind one mutex. It is built on first use and afterwards checked against
// the files on disk at most once a second.
class TMimeTableCache {
 public:
  // Expects a lower-cased extension with its dot, as GetFileMIMEType passes. It returns a copy
  // rather than a reference, because a later rebuild replaces FTable. An extension not in the
  // table gives "application/octet-stream".
  std::string Lookup(const std::string& ext) {
    std::lock_guard lock(FLock);
    const auto now = std::chrono::steady_clock::now();
    // Calls at 0 s, 0.4 s and 1.2 s build at 0 s, skip all file checks at 0.4 s, and check the
    // stamps again at 1.2 s.
    if (!FBuilt || now - FLastCheck >= std::chrono::seconds(1)) {
      // The check time is updated even when nothing changed, so the next stat round is at least a
      // second away.
      FLastCheck = now;
      // The list of sources is fetched again on every check, so added or removed registration
      // files are detected, not only edits to known ones.
      const TMimeRegistrationFiles sources = MimeRegistrationFiles();
      std::vector<TStamp> stamps = StampsOf(sources);
      // FBuilt forces the first build. With no sources at all, the fresh stamps and the empty
      // FStamps would otherwise compare equal and no table would ever be built.
      if (!FBuilt || stamps != FStamps) {
        FTable = BuildTable(sources);
        FStamps = std::move(stamps);
        FBuilt = true;
      }
    }
    const auto it = FTable.find(ext);
    return it == FTable.end() ? std::string("application/octet-stream") : it->second;
  }

 private:
  // Serialises Lookup so concurrent callers never see a table that is half rebuilt.
  std::mutex FLock;
  bool FBuilt = false;
  // Time of the last stamp check, measured on the steady clock so changes to wall-clock time do
  // not affect the one-second interval.
  std::chrono::steady_clock::time_point FLastCheck;
  // Stamps of the sources as they were when FTable was last built.
  std::vector<TStamp> FStamps;
  TMimeMap FTable;
};

}  // namespace

// The function-local static is constructed once, even with concurrent first calls. A name with no
// extension, or one ending in a dot such as "file.", returns "application/octet-stream" without
// touching the cache. "Report.PDF" looks up ".pdf", which is "application/pdf" unless a system
// file maps it otherwise.
std::string TStrUtils::GetFileMIMEType(std::string_view fileName) {
  static TMimeTableCache cache;
  const std::string ext = ExtensionOf(fileName);
  if (ext.size() < 2) return "application/octet-stream";
  return cache.Lookup(ext);
}

}  // namespace kru
