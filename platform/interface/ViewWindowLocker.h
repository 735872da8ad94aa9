// Holds the lock of the window a view is in, for as long as the locker lives.
//
// The view may change windows while the locker waits for the lock (another thread removes it or
// adds it elsewhere), so once locked the locker checks that the view is still in that window and
// otherwise lets go and tries the view's window again. While the lock is held the view cannot
// leave the window. Like the lock itself it nests: a caller that holds the window already may use
// one, at the cost of a recursion.
//
// Three outcomes: the view's window locked (Window() is it); the view in no window (Window() is
// null and Failed() false: an operation on a detached tree goes ahead without a lock); a window
// that would not lock (Failed(): it is closing, leave the view alone). A killed thread that
// holds no lock ends in the constructor, as it would in Lock().
#pragma once

class BView;
class BWindow;

class ViewWindowLocker {
public:
    // A null view is in no window.
    explicit ViewWindowLocker(const BView* view);
    ~ViewWindowLocker();
    ViewWindowLocker(const ViewWindowLocker&) = delete;
    ViewWindowLocker& operator=(const ViewWindowLocker&) = delete;

    // The view's window, locked by this locker; null when there is none or it would not lock.
    BWindow* Window() const { return fWindow; }
    bool IsLocked() const { return fWindow != nullptr; }
    explicit operator bool() const { return fWindow != nullptr; }
    // The view was in a window that would not lock.
    bool Failed() const { return fFailed; }

private:
    BWindow* fWindow = nullptr;
    bool fFailed = false;
};
