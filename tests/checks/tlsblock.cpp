// A library with a thread-local counter: loaded at run time, it has no room in the threads' static TLS, so
// glibc mallocs its block when a thread first touches the counter.
thread_local long counter = 0;

extern "C" __attribute__((visibility("default"))) long quorvel_tls_bump() {
    return ++counter;
}
