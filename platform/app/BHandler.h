// Something that receives messages in a looper's thread.
#pragma once

#include <string>

#include "support/Types.h"

class BLooper;
class BMessage;

class BHandler {
public:
    explicit BHandler(const char* name = nullptr);
    virtual ~BHandler();
    BHandler(const BHandler&) = delete;
    BHandler& operator=(const BHandler&) = delete;

    // Called in the looper's thread with the looper locked. The base does nothing.
    virtual void MessageReceived(BMessage* message);

    BLooper* Looper() const;
    const char* Name() const;
    void SetName(const char* name);

protected:
    // Set by the looper (or window) that the handler joins or leaves.
    void SetLooper(BLooper* looper);
    friend class BLooper;

private:
    std::string fName;
    BLooper* fLooper = nullptr;
};
