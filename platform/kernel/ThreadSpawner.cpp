#include "kernel/ThreadSpawner.h"

#include "kernel/MutexLocker.h"

#include <condition_variable>
#include <deque>
#include <sys/resource.h>
#include <unistd.h>

namespace {

int own_nice()
{
    return getpriority(PRIO_PROCESS, id_t(gettid()));
}

// Taken when the library loads, in the loading (normally the main) thread.
const int gProcessNice = own_nice();

} // namespace

struct ThreadSpawner::Request {
    void* (*entry)(void*);
    void* argument;
    int error = 0;
    bool done = false;
};

// Never destroyed: the spawner may be blocked on it while the process exits.
struct ThreadSpawner::Queue {
    Mutex lock;
    std::condition_variable changed;
    std::deque<Request*> requests GUARDED_BY(lock);
    // Each spawner serves while the generation is its own; a new one or a stop moves it on.
    unsigned generation GUARDED_BY(lock) = 0;
    bool running GUARDED_BY(lock) = false;
    // Live threads made with a nice value above the process's.
    int niceThreads GUARDED_BY(lock) = 0;
};

struct ThreadSpawner::Start {
    Queue* queue;
    unsigned generation;
};

ThreadSpawner::Queue& ThreadSpawner::TheQueue()
{
    static Queue* queue = [] {
        // A forked child has no spawner thread, whatever the parent had: it starts afresh (the
        // parent's queue may even be locked by a thread the child does not have).
        pthread_atfork(nullptr, nullptr, [] { queue = new Queue; });
        return new Queue;
    }();
    return *queue;
}

int ThreadSpawner::ProcessNice()
{
    return gProcessNice;
}

int ThreadSpawner::CreateHere(void* (*entry)(void*), void* argument)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t handle;
    int error = pthread_create(&handle, &attributes, entry, argument);
    pthread_attr_destroy(&attributes);
    return error;
}

void ThreadSpawner::StartLocked(Queue& q) REQUIRES(q.lock)
{
    auto* start = new Start { &q, ++q.generation };
    q.running = CreateHere(Run, start) == 0;
    if (!q.running)
        delete start;
}

void* ThreadSpawner::Run(void* argument)
{
    Start start = *static_cast<Start*>(argument);
    delete static_cast<Start*>(argument);
    Queue& q = *start.queue;
    pthread_setname_np(pthread_self(), "ThreadSpawner");
    MutexLocker guard(q.lock);
    for (;;) {
        while (q.requests.empty() && q.generation == start.generation)
            guard.Wait(q.changed);
        // A stopped spawner still serves what was asked of it before it goes.
        if (q.requests.empty())
            return nullptr;
        Request* request = q.requests.front();
        q.requests.pop_front();
        request->error = CreateHere(request->entry, request->argument);
        request->done = true;
        q.changed.notify_all();
    }
}

int ThreadSpawner::Create(void* (*entry)(void*), void* argument, int nice)
{
    int callerNice = own_nice();
    Queue& q = TheQueue();
    int error = 0;
    bool viaSpawner = false;
    {
        MutexLocker guard(q.lock);
        if (nice > gProcessNice) {
            // A lower-priority thread may later start normal ones: have the spawner ready for
            // them while this thread is at the process's nice value to start it.
            q.niceThreads++;
            if (!q.running && callerNice <= gProcessNice)
                StartLocked(q);
        }
        viaSpawner = callerNice > nice && q.running;
        if (viaSpawner) {
            Request request { entry, argument };
            q.requests.push_back(&request);
            q.changed.notify_all();
            while (!request.done)
                guard.Wait(q.changed);
            error = request.error;
        }
    }
    // Without a spawner the thread gets what it can: its creator's nice value or a higher one.
    if (!viaSpawner)
        error = CreateHere(entry, argument);
    if (error != 0)
        Ended(nice);
    return error;
}

void ThreadSpawner::Ended(int nice)
{
    if (nice <= gProcessNice)
        return;
    Queue& q = TheQueue();
    MutexLocker guard(q.lock);
    if (--q.niceThreads == 0 && q.running) {
        q.running = false;
        q.generation++;
        q.changed.notify_all();
    }
}
