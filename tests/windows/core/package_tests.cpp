// The packaged program end to end on Windows: an archive written with our writer, appended to
// a copy of this program in a folder with a name beyond ASCII, found again by the copy itself
// when it runs, and a settings file read from it.
#include <windows.h>

#include "platform/system/own_process.h"
#include "platform/win32/system/wide_text.h"
#include "shared/archive/exe_utils.h"
#include "shared/archive/zip_archive.h"
#include "shared/archive/zip_writer.h"
#include "shared/settings/mem_ini_file.h"
#include "tests/windows/core/check.h"
#include "tests/windows/core/child_modes.h"
#include "tests/windows/core/test_files.h"

namespace kru::test {
namespace fs = std::filesystem;
namespace {

constexpr char kPassword[] = "Pass wört 1";
const std::string kSettings = "[Fenster]\r\nTitel=Grüße 😀\r\nBreite=800\r\n";
const std::string kPage = "<html><body>Hallo Welt, 日本</body></html>";

}  // namespace

KRU_TEST(PackagedCopyFindsItsOwnArchive) {
  const fs::path folder = PathIn(WorkFolder(), "Paket ü 日本");
  fs::create_directory(folder);
  const fs::path settings = PathIn(folder, "Einstellungen ä.ini");
  WriteFile(settings, kSettings);
  const fs::path zip = PathIn(folder, "inhalt ö.zip");
  {
    TZipWriter writer(zip, kPassword);
    writer.AddBytes("index.html", kPage);
    writer.AddFile("app.ini", settings);
    writer.AddBytes("ordner/Grüße.txt", std::string_view("Grüße"));
    writer.Finish();
  }

  const fs::path exe = PathIn(folder, "Programm 😀.exe");
  REQUIRE(::CopyFileW(win32::Widen(OwnExecutablePath()).c_str(), exe.c_str(), TRUE) != 0);
  TExeUtils packer(exe);
  CHECK(!packer.ExeHasAttachedStub());
  packer.AppendZipToExe(zip, exe);
  CHECK(packer.ExeHasAttachedStub());
  TBytes archiveBytes;
  packer.GetZipFromExe(archiveBytes);
  CHECK(ReadFile(zip) == std::string(archiveBytes.begin(), archiveBytes.end()));

  // The copy, started, reads its own archive as the runtime does.
  const fs::path out = PathIn(folder, "ausgabe.txt");
  PROCESS_INFORMATION process{};
  REQUIRE(StartChild({"unpack", kPassword, "index.html", Utf8Of(out)}, process, exe));
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  ::GetExitCodeProcess(process.hProcess, &code);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  CHECK_EQ(code, 0ul);
  CHECK_EQ(ReadFile(out), kPage);

  TZipArchive archive;
  archive.SetPassword(kPassword);
  archive.SetStream(std::make_shared<const TBytes>(std::move(archiveBytes)));
  std::string text;
  CHECK(archive.TryExtractToStream("ordner/Grüße.txt", text));
  CHECK_EQ(text, "Grüße");
  std::string ini;
  CHECK(archive.TryExtractToStream("APP.INI", ini));
  TMemIniFile file;
  file.SetStrings(LoadTextLines(ini));
  CHECK_EQ(file.ReadString("fenster", "TITEL", ""), "Grüße 😀");
  CHECK_EQ(file.ReadInteger("Fenster", "Breite", 0), 800);
}

}  // namespace kru::test
