// A private X server for one test: Xvfb on a display number of its own choosing (-displayfd),
// ended with the object. Its name goes into the environment of the test's children only.
#pragma once

#include "ChildProcess.h"

#include <string>
#include <vector>

class XvfbServer {
public:
    // True when Xvfb is installed; tests skip otherwise.
    static bool Available();

    // `screens`: Xvfb's screen arguments, e.g. {"-screen", "0", "1024x768x24"}.
    explicit XvfbServer(std::vector<std::string> arguments = { "-screen", "0", "1024x768x24" });
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // ":N", or empty when the server did not start (Error() says why).
    const std::string& Name() const { return fName; }
    const std::string& Error() const { return fError; }

private:
    ChildProcess fServer; // its output is thrown away
    std::string fName;
    std::string fError;
};
