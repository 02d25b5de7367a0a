// The stb functions the browser build uses, compiled with emcc (Debian's libstb is native code).
// PNG is the only image format the game ships.
#define STBI_ONLY_PNG
#define STBI_NO_STDIO_WRITE_HINTS
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb_truetype.h>
