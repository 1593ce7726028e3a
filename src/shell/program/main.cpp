// orvane-client: everything lives in liborvane_native.so.

extern "C" int orvaneRunClient(int argc, char** argv);

int main(int argc, char** argv) { return orvaneRunClient(argc, argv); }
