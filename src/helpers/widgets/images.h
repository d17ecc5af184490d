#pragma once

// Registers the program's pictures (header, buttons, menus), which live in a
// static library; call before loading a window description that shows them.
void loadImages();
