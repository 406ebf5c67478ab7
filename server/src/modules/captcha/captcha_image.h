#pragma once
#include <string>

namespace tolvane::captcha {

// Draws `text` (characters of kAlphabet) with jitter, noise dots and lines,
// and answers the PNG bytes.
std::string draw_captcha_png(const std::string& text);

}  // namespace tolvane::captcha
