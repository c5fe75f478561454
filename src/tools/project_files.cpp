/*
 * Collects the files of a project's application folder for packing by walking it depth first, with
 * one TAppFolderWalk per call. Every path is first resolved to its real location, and each link
 * must stay inside the real project folder before its target is entered or added. The walk keeps a
 * stack of the folders it is inside, so it can refuse a link back into one of them. It also keeps
 * the list of files found, which stops at kMaxFiles, and records the names of skipped entries when
 * asked to.
 */
#include "tools/project_files.h"

#include <algorithm>
#include <system_error>

namespace kru {
namespace {

namespace fs = std::filesystem;

// As many entries as one archive can hold; folder links could otherwise multiply the files
// without end before the archive writer would refuse them.
constexpr std::size_t kMaxFiles = 0xFFFF;

class TAppFolderWalk {
 public:
  // The project is resolved once, so Inside always compares real paths with real paths, even when
  // the project folder itself is reached through a link.
  TAppFolderWalk(const fs::path& project, std::vector<std::string>* skipped)
      : FProject(Resolve(project, "")), FSkipped(skipped) {}

  std::vector<TProjectFile> Run(const std::string& dirName) {
    // Resolving before the check means a dirName that is a link, or that contains "..", is judged
    // by where it really leads.
    const fs::path folder = Resolve(FProject / dirName, dirName);
    if (!Inside(folder)) {
      throw EProjectError("The application folder \"" + dirName +
                          "\" is a link that points outside the project folder, to \"" +
                          folder.string() + "\"; only files inside the project are packed.");
    }
    Descend(folder, dirName);
    // The list is moved out, so each walker serves a single Run.
    return std::move(FFiles);
  }

 private:
  // `path` with every link resolved; `linkName` names it in messages (empty for the project).
  static fs::path Resolve(const fs::path& path, const std::string& linkName) {
    std::error_code ec;
    // canonical needs the whole path to exist, so a dangling link fails here and is told apart
    // from other failures by its error code.
    fs::path real = fs::canonical(path, ec);
    if (!ec) return real;
    const std::string shown = "\"" + (linkName.empty() ? path.string() : linkName) + "\"";
    if (ec == std::errc::too_many_symbolic_link_levels) {
      throw EProjectError("The link " + shown + " is part of a link loop.");
    }
    if (ec == std::errc::no_such_file_or_directory) {
      std::error_code readEc;
      // Read only for the message: the stored target is shown, or "?" when it cannot be read.
      const fs::path target = fs::read_symlink(path, readEc);
      throw EProjectError("The link " + shown + " points to \"" +
                          (readEc ? std::string("?") : target.string()) +
                          "\", which does not exist.");
    }
    throw EProjectError("Cannot resolve " + shown + ": " + ec.message() + ".");
  }

  bool Inside(const fs::path& real) const {
    // Compares whole path components, not characters. With the project at /home/a/proj,
    // /home/a/proj/x is inside, but /home/a/projx is not, because "projx" differs from "proj". The
    // project folder itself counts as inside.
    return std::mismatch(FProject.begin(), FProject.end(), real.begin(), real.end()).first ==
           FProject.end();
  }

  // `folder` has no link left in its path; `entry` is the entry name it gets in the archive.
  void Descend(const fs::path& folder, const std::string& entry) {
    // A folder already on the stack means a link led back to an ancestor. A folder reached twice
    // through separate branches is walked twice, and only kMaxFiles bounds that.
    if (std::find(FOpen.begin(), FOpen.end(), folder) != FOpen.end()) {
      throw EProjectError("The link \"" + entry +
                          "\" leads back into a folder that contains it (a link loop).");
    }
    FOpen.push_back(folder);
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
      const fs::path& path = it->path();
      // Entry names follow the names met on the walk, so content reached through a link is packed
      // under the link's name.
      const std::string name = entry + "/" + path.filename().string();
      // symlink_status looks at the entry itself, so links are caught here and go through Resolve
      // and Inside before their targets are used.
      const fs::file_status status = it->symlink_status(ec);
      // The set ec ends the loop and is reported below as a failure to read this folder.
      if (ec) break;
      if (fs::is_symlink(status)) {
        const fs::path real = Resolve(path, name);
        if (!Inside(real)) {
          throw EProjectError("The link \"" + name + "\" points outside the project folder, to \"" +
                              real.string() +
                              "\"; only files inside the project are packed (copy the file "
                              "into the project instead).");
        }
        if (fs::is_directory(real)) {
          Descend(real, name);
        } else if (fs::is_regular_file(real)) {
          Add(name, real);
        } else {
          Skip(name);
        }
      } else if (fs::is_directory(status)) {
        Descend(path, name);
      } else if (fs::is_regular_file(status)) {
        Add(name, path);
      } else {
        Skip(name);
      }
    }
    if (ec) {
      throw EProjectError("Cannot read the folder \"" + folder.string() + "\": " + ec.message() +
                          ".");
    }
    // Reached only after a complete read; every error path throws instead.
    FOpen.pop_back();
  }

  void Add(const std::string& entry, const fs::path& source) {
    // Checked before adding, so the list never holds more than kMaxFiles entries.
    if (FFiles.size() >= kMaxFiles) {
      throw EProjectError("The application folder holds more than " + std::to_string(kMaxFiles) +
                          " files, more than one package can hold.");
    }
    FFiles.push_back({entry, source});
  }

  void Skip(const std::string& entry) {
    // A null FSkipped means the caller does not want the names.
    if (FSkipped) FSkipped->push_back(entry);
  }

  fs::path FProject;
  std::vector<std::string>* FSkipped;
  std::vector<fs::path> FOpen;  // the folders being walked, outermost first
  std::vector<TProjectFile> FFiles;
};

}  // namespace

std::vector<TProjectFile> CollectAppFiles(const fs::path& project, const std::string& dirName,
                                          std::vector<std::string>* skipped) {
  return TAppFolderWalk(project, skipped).Run(dirName);
}

}  // namespace kru
