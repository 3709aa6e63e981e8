/*
 * Counts frames and, once half a second has passed since the last renewal, writes their rate into
 * the window title with the demo time and part.
 */
#include "app/moTitleLine.h"

#include "app/moWindow.h"
#include "demo/moDemoParts.h"

#include <algorithm>
#include <cstdio>

moTitleLine::moTitleLine(moWindow& window, std::function<bool()> paused)
    : window_(window), paused_(std::move(paused)) {}

void moTitleLine::afterShown(const moRunFrame& frame) {
    ++frames_;
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - since_).count();
    // The rate is averaged over the time really passed: 31 frames in 0.52 s show as 60 fps.
    if (seconds < 0.5)
        return;
    // While loading, the clock is below 0: the title then reads 0.0 s and "loading".
    const int part = demoPartAt(frame.demoTime);
    char text[200];
    std::snprintf(text, sizeof text, "%s - %.1f s - %s - %.0f fps%s", title,
                  static_cast<double>(std::max(0.0f, frame.demoTime)),
                  part >= 0 ? demoParts()[static_cast<std::size_t>(part)].name : "loading",
                  static_cast<double>(frames_) / seconds, paused_() ? " - paused" : "");
    window_.setTitle(text);
    frames_ = 0;
    since_ = now;
}
