// A library for the loader stand-in's tests to find, load and free.
extern "C" __attribute__((visibility("default"))) long loaderFixtureAnswer() {
    return 729;
}
