// The header that WebView2.h includes, under the name mingw-w64 gives it.
#include <eventtoken.h>
