/*
 * Checks a file path before something is written to it. One installed callback answers which
 * window shows a file, and the other checks ask the file system on each call.
 * WhyNoFileCanBeWritten looks at the folder and the path itself before ProbeFileWrite tries the
 * write.
 */
#include "platform/win32/FileQuestions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/win32/MessageBox.h"

namespace {

ShownFileLookup& Lookup() {
  static ShownFileLookup lookup;
  return lookup;
}

}  // namespace

void SetShownFileLookup(ShownFileLookup lookup) { Lookup() = std::move(lookup); }

std::string WindowShowingFile(const std::string& path) {
  return Lookup() ? Lookup()(path) : std::string();
}

std::string ShownFileRefusal(const std::string& notDone, const std::string& window) {
  return notDone + ": the window \"" + window +
         "\" shows that file. Close it first, or choose another name.";
}

int ProbeFileWrite(const std::string& path) {
  const bool exists = ::access(path.c_str(), F_OK) == 0;
  // O_EXCL makes the trial creation fail if a file has appeared since the access check, so the
  // unlink below removes only what this call created.
  const int descriptor = exists ? ::open(path.c_str(), O_WRONLY)
                                : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (descriptor < 0) return errno;
  ::close(descriptor);
  if (!exists) ::unlink(path.c_str());
  return 0;
}

std::string WhyNoFileCanBeWritten(const std::filesystem::path& path) {
  // A bare name such as "a.yb" has no parent path, so the current directory is tested.
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error))
    return folder.string() + "\nThis folder does not exist.";
  // Tested before the probe, so that a folder gets its own explanation instead of the system's
  // error text.
  if (std::filesystem::is_directory(path, error))
    return path.string() + "\nThis is a folder: name a file in it.";
  const int cause = ProbeFileWrite(path.string());
  if (cause == 0) return {};
  return path.string() + "\nNo file can be written there: " + std::strerror(cause) + ".";
}

bool MayReplaceFile(HWND owner, const std::filesystem::path& path, const std::string& title) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return true;
  const std::string question =
      path.filename().string() + " already exists.\nDo you want to replace it?";
  return MessageBox(owner, question.c_str(), title.c_str(), MB_YESNO | MB_ICONEXCLAMATION) ==
         IDYES;
}
