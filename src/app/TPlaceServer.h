#pragma once
// TPlaceServer: how a jump into another file reaches the Orbelin window of
// this user that already shows that file, so that the window comes to the
// front at the place instead of a second window opening.
//
// Every window listens on a local socket of its own in a folder only its user
// can enter: $XDG_RUNTIME_DIR/orbelin (mode 0700, owned by the user; a folder
// that is not so is never used), the socket named after the process and the
// window. A jump
// asks each socket there in turn (Ask): "does your window show this file? then
// show this place". A window answers only requests that are well formed, from
// a peer of its own user (SO_PEERCRED); anything else is dropped unanswered.
//
// A request is one line: "orbelin-place 1 LINE COLUMN LENGTH\n" followed by
// LENGTH bytes of the file's path; the answer is "1\n" (shown) or "0\n".

#include <functional>
#include <string>

#include <QObject>

class QLocalServer;
class QLocalSocket;

namespace orbelin {

class TPlaceServer : public QObject {
public:
    // The window's answer: whether it shows file, having gone to the place if so.
    using TShow = std::function<bool(const std::string& file, int line, int column)>;

    // Listens in folder (the user's folder by default), as name (by default
    // the process's and the window's).
    explicit TPlaceServer(TShow show, std::string folder = DefaultFolder(), std::string name = {});
    ~TPlaceServer() override;

    // Whether it listens (a folder that is not the user's own is not used).
    bool Listening() const;
    const std::string& SocketPath() const { return path_; }

    // Asks the other windows in folder, one after the other, to show the
    // place; done hears whether one did, later, on this thread (the window
    // goes on meanwhile; a window that does not answer is passed over soon).
    static void Ask(const std::string& file, int line, int column, std::function<void(bool shown)> done,
                    const std::string& folder = DefaultFolder(), const std::string& except = {});

    // $XDG_RUNTIME_DIR/orbelin, made with mode 0700 when missing; "" when it
    // cannot be made or is not the user's own with that mode (then nothing
    // listens and no window is asked).
    static std::string DefaultFolder();
    // The same checks on any folder.
    static bool PrivateFolder(const std::string& folder);

    static constexpr const char* kMagic = "orbelin-place";
    static constexpr std::size_t kMaxRequest = 8192;

private:
    void Serve(QLocalSocket* socket);

    TShow show_;
    std::string path_;
    QLocalServer* server_ = nullptr;
};

}  // namespace orbelin
