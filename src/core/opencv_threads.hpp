#pragma once
// OpenCV's parallel loops, run on the thread that calls them.

namespace corvalo {

// Turns OpenCV's thread pool off for the process. The pool keeps about 1 KB for every thread that
// ever called into it, and the module workers are new threads every frame, so with the pool a run
// grows without end; the workers run the modules side by side anyway.
void run_opencv_loops_on_calling_threads();

}  // namespace corvalo
