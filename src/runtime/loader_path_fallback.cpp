// Holds the loader path while the runtime is built without the browser control.
#include <string>

namespace kru {
std::string WebView2LoaderPath;
}
