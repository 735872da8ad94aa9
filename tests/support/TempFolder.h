// A fresh folder under $TMPDIR (or /tmp) for one test, removed with everything in it when the
// test ends. Path() is empty when the folder could not be made.
#pragma once

#include <string>

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return fPath; }
    // The path of `name` in the folder; `folder / name` is the same.
    std::string File(const std::string& name) const { return fPath + "/" + name; }
    std::string operator/(const std::string& name) const { return File(name); }

private:
    std::string fPath;
};
