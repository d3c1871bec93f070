// ONNX Runtime keeps a few bytes of its own for the life of the process (seen as a 14-byte
// block made when the first environment is created, released or not); the leak checker of
// sanitizer builds is told to leave the library's own blocks alone. Without a sanitizer the
// hook is never called.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libonnxruntime.so.1\n";
}
