/*
 * Lets each window answer, over a local socket in a private folder, whether it shows a file and go
 * to a place in it, and lets any window ask all such sockets in turn. The constructor listens at
 * folder/name only after PrivateFolder accepts the folder. Serve checks the peer's uid, collects
 * the head line and the path, and calls show_. Ask lists the user's sockets in the folder and
 * builds the request that ParseHead reads. A self-deleting TPlaceAsk then tries one socket at a
 * time until one answers "1" or none are left.
 */
#include "app/TPlaceServer.h"

#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <vector>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include "app/TApplication.h"

namespace orbelin {

namespace {

// Decodes path bytes the way Qt decodes file names, so a name that is not valid UTF-8 still
// reaches the same socket file.
QString FromBytes(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

// A window that has not answered by then is busy or hung: the jump goes on without it.
constexpr int kAnswerMs = 2000;

// The request's head "orbelin-place 1 LINE COLUMN LENGTH"; false when it is not one.
bool ParseHead(const std::string& head, int& line, int& column, std::size_t& length) {
    std::istringstream in(head);
    std::string magic;
    int version = 0;
    long long l = 0, c = 0, n = -1;
    if (!(in >> magic >> version >> l >> c >> n)) return false;
    std::string rest;
    // Any token after the five fields makes the head invalid.
    if (in >> rest) return false;
    if (magic != TPlaceServer::kMagic || version != 1) return false;
    // The length must be 1 to kMaxRequest (8192), so empty paths and oversized bodies are refused
    // before any body is kept.
    if (l < 1 || c < 1 || l > 2000000000LL || c > 2000000000LL || n < 1 ||
        n > static_cast<long long>(TPlaceServer::kMaxRequest))
        return false;
    line = static_cast<int>(l);
    column = static_cast<int>(c);
    length = static_cast<std::size_t>(n);
    return true;
}

}  // namespace

std::string TPlaceServer::DefaultFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Only an absolute runtime folder is used; "" means nothing listens and no window is asked.
    if (runtime == nullptr || runtime[0] != '/') return {};
    const std::string folder = std::string(runtime) + "/orbelin";
    ::mkdir(folder.c_str(), 0700);
    return PrivateFolder(folder) ? folder : std::string();
}

bool TPlaceServer::PrivateFolder(const std::string& folder) {
    struct stat st;
    // lstat does not follow links, so a symlink to a folder fails S_ISDIR and is refused.
    if (folder.empty() || ::lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 0777) == 0700;
}

TPlaceServer::TPlaceServer(TShow show, std::string folder, std::string name) : show_(std::move(show)) {
    // A refused folder leaves server_ null and path_ empty, so Listening is false.
    if (!PrivateFolder(folder)) return;
    // The process, and the window within it.
    if (name.empty()) name = std::to_string(::getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    path_ = folder + "/" + name;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // Removes a leftover socket file of the same name, which would otherwise make listen fail.
    QLocalServer::removeServer(FromBytes(path_));
    if (!server_->listen(FromBytes(path_))) {
        delete server_;
        server_ = nullptr;
        path_.clear();
        return;
    }
    // One signal can stand for several connections, so the pending ones are drained in a loop.
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) Serve(socket);
    });
}

TPlaceServer::~TPlaceServer() {
    if (server_) server_->close();
}

bool TPlaceServer::Listening() const { return server_ && server_->isListening(); }

void TPlaceServer::Serve(QLocalSocket* socket) {
    // Every accepted socket is deleted once it disconnects, including after its answer.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // Only this user's programs are heard.
    struct ucred peer {};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
        peer.uid != ::geteuid()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // A request that does not come whole soon is dropped.
    QTimer::singleShot(kAnswerMs * 3, socket, [socket] { socket->abort(); });
    // Shared so the buffer outlives each readyRead call and grows across them.
    auto buffer = std::make_shared<std::string>();
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll().toStdString());
        const std::size_t end = buffer->find('\n');
        if (end == std::string::npos) {
            // A head longer than 128 bytes with no newline is dropped, bounding memory before a
            // length is known.
            if (buffer->size() > 128) socket->abort();
            return;
        }
        int line = 0, column = 0;
        std::size_t length = 0;
        // Bytes past the announced length are refused: with a 24-byte head and length 17, 42 bytes
        // is whole, 43 is aborted, 41 waits.
        if (!ParseHead(buffer->substr(0, end), line, column, length) || buffer->size() > end + 1 + length) {
            socket->abort();
            return;
        }
        if (buffer->size() < end + 1 + length) return;
        const std::string file = buffer->substr(end + 1, length);
        // front() is valid because the length is at least 1; only an absolute path without NUL is
        // shown.
        if (file.find('\0') != std::string::npos || file.front() != '/') {
            socket->abort();
            return;
        }
        bool shown = false;
        Guarded([&] { shown = show_ && show_(file, line, column); });
        socket->write(shown ? "1\n" : "0\n");
        socket->flush();
        socket->disconnectFromServer();
    });
}

namespace {

// One request going round the sockets, asking each in turn; it deletes itself
// once done has heard the answer.
class TPlaceAsk : public QObject {
public:
    TPlaceAsk(std::vector<std::string> sockets, std::string request, std::function<void(bool)> done)
        : sockets_(std::move(sockets)), request_(std::move(request)), done_(std::move(done)) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { Next(); });
        connect(&socket_, &QLocalSocket::connected, this,
                [this] { socket_.write(request_.data(), qint64(request_.size())); });
        connect(&socket_, &QLocalSocket::readyRead, this, [this] {
            answer_ += socket_.readAll();
            if (!answer_.contains('\n')) return;
            if (answer_.startsWith("1\n"))
                Finish(true);
            else
                Next();
        });
        // The answer may come with the window's closing of the connection.
        connect(&socket_, &QLocalSocket::errorOccurred, this, [this] {
            answer_ += socket_.readAll();
            if (answer_.startsWith("1\n")) return Finish(true);
            // The posted check compares next_, so an error from a socket that Next already left
            // does not skip another one.
            QTimer::singleShot(0, this, [this, at = next_] {
                if (at == next_) Next();
            });
        });
        // Posted, so Ask returns before any connection is made and done is never called from
        // within Ask.
        QTimer::singleShot(0, this, [this] { Next(); });
    }

private:
    void Next() {
        timer_.stop();
        socket_.abort();
        answer_.clear();
        // With no sockets at all, done hears false after one turn of the event loop.
        if (next_ >= sockets_.size()) return Finish(false);
        const std::string& path = sockets_[next_++];
        timer_.start(kAnswerMs);
        socket_.connectToServer(FromBytes(path));
    }
    void Finish(bool shown) {
        // Stops a second done, for example an error arriving after "1".
        if (finished_) return;
        finished_ = true;
        timer_.stop();
        socket_.abort();
        Guarded([&] { done_(shown); });
        // deleteLater rather than delete, since Finish runs inside this object's socket signals.
        deleteLater();
    }

    std::vector<std::string> sockets_;
    std::size_t next_ = 0;
    std::string request_;
    std::function<void(bool)> done_;
    QLocalSocket socket_;
    QTimer timer_;
    QByteArray answer_;
    bool finished_ = false;
};

}  // namespace

void TPlaceServer::Ask(const std::string& file, int line, int column, std::function<void(bool shown)> done,
                       const std::string& folder, const std::string& except) {
    std::vector<std::string> sockets;
    // An unusable folder, an empty file or one over kMaxRequest leaves the list empty, so done
    // hears false.
    if (PrivateFolder(folder) && !file.empty() && file.size() <= kMaxRequest) {
        if (const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir); dir) {
            while (const dirent* entry = ::readdir(dir.get())) {
                const std::string name = entry->d_name;
                if (name == "." || name == "..") continue;
                const std::string path = folder + "/" + name;
                struct stat st;
                // except skips the asker's own socket; only sockets owned by the effective user
                // are asked.
                if (path == except || ::lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
                    st.st_uid != ::geteuid())
                    continue;
                sockets.push_back(path);
            }
        }
    }
    const std::string request = std::string(kMagic) + " 1 " + std::to_string(line) + " " + std::to_string(column) +
                                " " + std::to_string(file.size()) + "\n" + file;
    new TPlaceAsk(std::move(sockets), request, std::move(done));
}

}  // namespace orbelin
