#pragma once
// How the file functions turn what the page gives into file names.

#include <string>
#include <string_view>

namespace kru {

class TBrowserExternalModule;

// The folder relative paths are taken from (with a trailing "/"): the browser form's
// AppDirPath. Without this service, the running executable's folder.
class IBridgeAppFolder {
 public:
  virtual ~IBridgeAppFolder() = default;
  virtual std::string AppDirPath() const = 0;
};

// File names are bytes; the page's texts are Unicode. A path given to the page has every
// byte that is not part of well-formed UTF-8 written as a NUL character followed by its two
// upper-case hex digits ("\u0000FF" in JSON), a form no real name can take, since names never
// hold NUL. Every path the page gives is read back the same way (ResolveFilePath).
std::string PathForPage(std::string_view path);
// The reverse: a NUL followed by two hex digits from 80 to FF becomes that byte; any other NUL
// is kept, and the functions refuse a path holding it.
std::string PathFromPage(std::string_view path);

// A path that begins with "/" is used unchanged, and so is one the system takes as absolute
// (on Windows one with a drive or a server: C:\x, \\server\share). Anything else has every
// "\" turned into "/" and is joined to `appDirPath`: img/a.png and img\a.png both name
// img/a.png there. Both read the path with PathFromPage first.
std::string ResolveFilePath(std::string_view appDirPath, std::string_view path);
// The same with the module's application folder.
std::string ResolveFilePath(const TBrowserExternalModule& module, std::string_view path);

// Whether a file name matches a mask: "*" any run of characters, "?" one character, "[...]"
// one of a set ("[!...]" or "[^...]" none of it, "a-z" a range), all without regard to case;
// "*.*" matches every name. A "[" without its "]" stands for itself.
bool MatchesFileMask(std::string_view name, std::string_view mask);

}  // namespace kru
