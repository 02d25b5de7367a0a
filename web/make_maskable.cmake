# Writes the maskable icon's picture: the icon's drawing shrunk about its middle into the circle a
# phone's mask always keeps (the middle 80%), on the icon's full-bleed background.
# cmake -DIN=icon.svg -DOUT=icon-maskable.svg -P make_maskable.cmake
file(READ ${IN} svg)
set(background "<rect width=\"512\" height=\"512\" fill=\"#1F2A44\"/>")
string(FIND "${svg}" "${background}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${IN}: no full-bleed background rectangle to keep")
endif()
string(REPLACE "${background}" "${background}\n  <g transform=\"translate(256 256) scale(0.84) translate(-256 -256)\">" svg "${svg}")
string(REPLACE "</svg>" "</g>\n</svg>" svg "${svg}")
file(WRITE ${OUT} "${svg}")
