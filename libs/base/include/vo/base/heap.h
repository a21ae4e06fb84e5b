#pragma once
// Heap settings for a run that builds its data once and exits (the headless commands). glibc's
// heaps then grow in large steps and are backed by huge pages: a warm scan otherwise spends
// about a quarter of its time taking page faults on memory it fills at once. The window never
// asks for this: its idle memory is handed back, which huge pages would hold.
namespace vo::base {

// Once, early in main, before other threads start.
void use_batch_heaps();

// At the start of a thread that allocates much: the heap glibc gave this thread is backed by
// huge pages too. Does nothing unless use_batch_heaps ran.
void advise_thread_heap();

}  // namespace vo::base
