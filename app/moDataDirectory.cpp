/*
 * Finds the folder that holds both effects/ and media/. A folder given by the user is the only one
 * tried; otherwise the current folder comes first, then places derived from the program's own
 * path.
 */
#include "app/moDataDirectory.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// The error_code overloads make an unreadable or absent path count as no data instead of throwing.
bool holdsData(const fs::path& dir) {
    std::error_code ec;
    return fs::is_directory(dir / "effects", ec) && fs::is_directory(dir / "media", ec);
}

} // namespace

std::optional<moDataDirectory> findDataDirectory(const std::string& given, std::string& error) {
    std::error_code ec;
    if (!given.empty()) {
        if (!holdsData(given)) {
            error = "--data " + given + ": no effects/ and media/ folders there";
            return std::nullopt;
        }
        return moDataDirectory{fs::absolute(given, ec), true, {}};
    }
    const fs::path here = fs::current_path(ec);
    if (holdsData(here))
        return moDataDirectory{here, true, {}};
    std::vector<fs::path> searched = {here};
    // On Linux this link names the running executable; if it cannot be read, only the current
    // folder is searched.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const fs::path bin = program.parent_path();
        // For /usr/bin/morrowlight this tries /usr/share/morrowlight, then /usr/bin.
        for (const fs::path& candidate : {bin.parent_path() / "share" / "morrowlight", bin}) {
            if (holdsData(candidate))
                return moDataDirectory{candidate, true, {}};
            searched.push_back(candidate.lexically_normal());
        }
    }
    // Not finding data is no error here: the result carries false and the folders tried, and
    // `error` stays untouched.
    return moDataDirectory{here, false, std::move(searched)};
}
