#pragma once
// What every dialog of the program that names a file to write checks before it takes the name:
// a file another window of the program shows is refused, naming that window; a place where no
// file can be written is told with its cause; an existing file is replaced only after a question
// that names it.

#include <filesystem>
#include <functional>
#include <string>

#include "platform/win32/WindowTypes.h"

// The title of the program's window that shows the file at the path, or empty when none does.
// The program installs it once its windows exist (this layer cannot see its documents); without
// it no file counts as shown.
using ShownFileLookup = std::function<std::string(const std::string& path)>;
void SetShownFileLookup(ShownFileLookup lookup);
std::string WindowShowingFile(const std::string& path);

// The refusal of a file a window shows, after what was not done ("The world was not saved as
// \"a.yb\""): names the window and says what to do.
std::string ShownFileRefusal(const std::string& notDone, const std::string& window);

// Tries whether a file can be written at the path, leaving the place as it was: an existing file
// is opened without being cut, a new one is made and removed again. Answers errno's cause, 0
// when it can.
int ProbeFileWrite(const std::string& path);

// Why no file can be written at the path (its folder missing, a folder in its place, the
// system's refusal with its cause), or empty when one can.
std::string WhyNoFileCanBeWritten(const std::filesystem::path& path);

// Asks under the title, naming the file, whether to replace it: true when it does not exist or
// the answer is Yes.
bool MayReplaceFile(HWND owner, const std::filesystem::path& path, const std::string& title);
