/*
 * Records a sound request and plays it later on the UI thread. The mutex guards the list of ids,
 * which callers on different threads share; the player needs no lock, because it is touched just
 * by the queued calls. On an id's first play the bytes go to a file, and the effect reads that
 * file.
 */
#include "platform/ui/sound.h"

#include <map>
#include <memory>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QUrl>

#include "platform/ui/queue_start.h"

namespace platform::ui {

namespace {

std::mutex& playedMutex() {
    static std::mutex m;
    return m;
}
std::vector<int>& played() {
    static std::vector<int> v;
    return v;
}

// UI thread: the sound files (written once into a private folder) and the one effect that plays.
struct Player {
    QTemporaryDir folder;
    std::map<int, QString> files;
    std::unique_ptr<QSoundEffect> effect;

    void play(int id, std::span<const uint8_t> wave) {
        if (QMediaDevices::audioOutputs().isEmpty() || !folder.isValid()) return;
        auto it = files.find(id);
        // The id alone picks the file, so a later call with the same id plays the bytes written
        // first.
        if (it == files.end()) {
            const QString path = folder.filePath(QStringLiteral("sound_%1.wav").arg(id));
            QFile f(path);
            // A failed or short write leaves the id out of the map, and the next request tries
            // again. f closes at the end of this block, before the effect is given the file.
            if (!f.open(QIODevice::WriteOnly) ||
                f.write(reinterpret_cast<const char*>(wave.data()), static_cast<qint64>(wave.size())) !=
                    static_cast<qint64>(wave.size()))
                return;
            it = files.emplace(id, path).first;
        }
        if (!effect) effect = std::make_unique<QSoundEffect>();
        effect->stop();
        effect->setSource(QUrl::fromLocalFile(it->second));
        effect->play();
    }
};

}  // namespace

bool PlayWaveSound(int soundId, std::span<const uint8_t> wave) {
    if (wave.empty()) return false;
    {
        std::lock_guard<std::mutex> lock(playedMutex());
        played().push_back(soundId);
    }
    // Captures the span, not the bytes. The result of queueing is not passed on: true means
    // recorded, not heard.
    detail::queueOnUiThread([soundId, wave] {
        static Player* player = new Player;  // lives as long as the process
        player->play(soundId, wave);
    });
    return true;
}

namespace testing {
std::vector<int> PlayedSounds() {
    std::lock_guard<std::mutex> lock(playedMutex());
    return played();
}
void ClearPlayedSounds() {
    std::lock_guard<std::mutex> lock(playedMutex());
    played().clear();
}
}  // namespace testing

}  // namespace platform::ui
