// Creates OS threads from a helper thread that runs at the process's own nice value.
//
// A new thread inherits its creator's nice value, and without privilege a thread can raise its
// nice value but never lower it: a normal-priority thread started by a low-priority one (the
// renderer started by the saver's tick thread) would be stuck at low priority. Such threads are
// created by the spawner instead. The spawner is started, at the process's nice value, when a
// thread at that nice value starts a lower-priority one, and ends when the last lower-priority
// thread has ended, so a process that has stopped its threads has none left.
#pragma once

#include <pthread.h>

class ThreadSpawner {
public:
    // The nice value of the thread that loaded the platform: the process's normal priority.
    static int ProcessNice();

    // Creates a detached thread running entry(argument) that will set its nice value to
    // `nice`, from the calling thread or from the spawner, whichever can reach that value.
    // Returns 0 or an errno value. A thread made with success must report its end with Ended.
    static int Create(void* (*entry)(void*), void* argument, int nice);
    static void Ended(int nice);

private:
    struct Request;
    struct Queue;
    struct Start;
    static Queue& TheQueue();
    static void StartLocked(Queue& queue);
    static void* Run(void* start);
    static int CreateHere(void* (*entry)(void*), void* argument);
};
