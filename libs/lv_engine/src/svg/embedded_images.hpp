#pragma once
// Embedded images holding gzip data are left out of a drawing: each would be a compressed drawing
// inflated by the renderer outside the engine's size caps.

#include <string>

namespace lv_engine::svg {

// Renames the scheme of every data: URL whose payload starts with the gzip signature, so the renderer
// treats it as an outside reference and skips it. The scheme is matched without regard to case and
// through character references ("&#100;ata:"), as the XML parser will read it.
void drop_compressed_embedded_images(std::string& text);

}  // namespace lv_engine::svg
