#pragma once

namespace velmora::bench
{

/** Prints the medians of the editor's resized and of resized plus a full paint at the size. */
void measureFrame (int width, int height);

} // namespace velmora::bench
