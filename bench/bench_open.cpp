// Opening a large System RPL source (200 MB by default, made by repeating the
// sources of $ORBELIN_CORPUS, see CorpusSource.h) the way the program does:
// the main window's File > Open path (the journal folder looked up, the file
// read with its digest, the text split into lines, a journal started) through
// to the first screen painted (offscreen), against the floor: the same file
// read into memory and its line breaks found with memchr.
//
// Rounds alternate (floor first, then open; the next round the other way);
// the figure is the median ratio of wall times. Goal: open / floor <= 3.
// Then resident memory: after the open, against the empty window before it.
// Goal: the difference at most the file's size plus 8 bytes a line.
//
// Usage: bench_open [--rounds=N] (5 by default). ORBELIN_BENCH_OPEN_MB sets
// the size in megabytes; the file is made under $TMPDIR (default /tmp).

#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>

#include "CorpusSource.h"
#include "ProcessMemory.h"
#include "YesDialogs.h"
#include "common/HugePages.h"
#include "app/TApplication.h"
#include "app/TForm1.h"
#include "editor/TmwCustomEdit.h"
#include "editview/TmwEditView.h"

namespace {

using namespace orbelin;

double Now() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The floor: the file read into fresh memory (which asks for huge pages, as
// the program's read does), its line breaks counted with memchr.
double Floor(const std::string& path, std::size_t& lines) {
    const double start = Now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const std::size_t size = std::filesystem::file_size(path);
    std::unique_ptr<char[]> bytes(new char[size]);
    AdviseHugePages(bytes.get(), size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, bytes.get() + done, std::min<std::size_t>(size - done, 1u << 20));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    lines = 0;
    for (const char* p = bytes.get(); (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - bytes.get()))));
         ++p)
        ++lines;
    return Now() - start;
}

// The program's open through to the painted first screen.
double Open(TForm1& form, const std::string& path) {
    const double start = Now();
    form.OpenFile(TFileName(path));
    form.Editor->grab();  // the first screen painted
    return Now() - start;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--rounds=", 9) == 0) rounds = std::max(1, std::atoi(argv[i] + 9));
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Settings, recovery journals and recent files of a folder of the run's own.
    std::string pattern = (std::filesystem::temp_directory_path() / "orbelin-bench-open-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    for (const char* v : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
        ::setenv(v, folder.c_str(), 1);
    const char* mb = std::getenv("ORBELIN_BENCH_OPEN_MB");
    const std::size_t size = std::size_t(mb && *mb ? std::atoi(mb) : 200) << 20;
    const std::string path = (folder / "library.s").string();
    {
        const std::string text = MakeCorpusSource(size);
        std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const double fileMb = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);

    TApplication app(argc, argv);
    TYesDialogs dialogs;
    app.SetDialogs(&dialogs);
    std::vector<double> ratios;
    double floorSum = 0, openSum = 0;
    std::size_t lines = 0;
    long emptyKb = 0, openKb = 0;
    for (int round = 0; round < rounds; ++round) {
        // A new window each round: the first one's memory is the figure.
        auto form = std::make_unique<TForm1>(dialogs);
        form->show();
        QApplication::processEvents();
        form->Editor->grab();
        const long empty = StatusKb("VmRSS");
        double floor = 0, open = 0;
        if (round % 2 == 0) {
            floor = Floor(path, lines);
            open = Open(*form, path);
        } else {
            open = Open(*form, path);
            floor = Floor(path, lines);
        }
        if (round == 0) {
            emptyKb = empty;
            openKb = StatusKb("VmRSS");
        }
        if (form->EditorCore().LineCount() < static_cast<int>(lines)) {
            std::printf("ERROR: the open found %d lines of %zu\n", form->EditorCore().LineCount(), lines);
            return 1;
        }
        ratios.push_back(open / floor);
        floorSum += floor;
        openSum += open;
        form->EditorCore().SetModified(false);
        form.reset();
        QApplication::processEvents();
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("document %.1f MB, %zu lines, %d rounds\n", fileMb, lines, rounds);
    std::printf("  mean: floor (read + memchr line breaks) %.0f ms, open to the painted screen %.0f ms\n",
                floorSum / rounds * 1e3, openSum / rounds * 1e3);
    std::printf("  open / floor: median %.2f, range %.2f-%.2f (goal <= 3: %s)\n", median, ratios.front(),
                ratios.back(), median <= 3 ? "met" : "MISSED");
    const double usedMb = static_cast<double>(openKb - emptyKb) / 1024.0;
    const double allowedMb = fileMb + 8.0 * static_cast<double>(lines) / (1 << 20);
    std::printf("  resident: empty window %.1f MB, after the open %.1f MB: %.1f MB more, allowed %.1f MB "
                "(file + 8 bytes a line): %s\n",
                emptyKb / 1024.0, openKb / 1024.0, usedMb, allowedMb, usedMb <= allowedMb ? "met" : "MISSED");
    if (!dialogs.said.empty()) std::printf("  the program said: %s\n", dialogs.said.front().c_str());
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
