/*
 * Synthesises the game's sounds as sine tones in memory and encodes two music tracks as MP3 files
 * on disk. One ordered list of names drives the tones: a name's position sets its pitch, both when
 * SoundFiles renders it and when SoundPitch is asked for it. Inserting a name therefore shifts the
 * pitch of all that follow. Sounds that reuse another tone become small .ref files holding the
 * target's file name. WriteMusic stands apart from the list and goes through libavcodec.
 */
#include "ContentSounds.h"
#include "ContentUnitSounds.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace VeltaraContent {

namespace {

// Lowest byte first, as RIFF files need on any host: 44100 (0xAC44) is stored as 44 AC 00 00.
void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(std::uint8_t(v >> (8 * i)));
}
void PutU16(std::vector<std::uint8_t>& b, std::uint16_t v) {
    b.push_back(std::uint8_t(v));
    b.push_back(std::uint8_t(v >> 8));
}

// These open the tone list, so their order gives the lowest pitches: 25 names from 300 to 780 Hz.
const char* const EffectSounds[] = {
    "ambient_empty_1.wav",       "ambient_empty_2.wav",       "ambient_empty_3.wav",
    "bazuka_explosion_1.wav",    "air_explosion_1.wav",       "airbig_explosion_1.wav",
    "artillery_explosion_1.wav", "artillery_fly_1.wav",       "airstrike_fly_1.wav",
    "airstrike_explosion_1.wav", "tankshell_explosion_1.wav", "shelltoiron_explosion_1.wav",
    "water_explosion_1.wav",     "building_dying_1.wav",      "building_explosion_1.wav",
    "kamikadze_explosion_1.wav", "timeghost_cast_1.wav",      "timeghost_idle_1.wav",
    "stoptime_cast_1.wav",       "stoptime_idle_1.wav",       "timereturn_cast_1.wav",
    "stasis_cast_1.wav",         "stasis_idle_1.wav",         "button_fire_1.wav",
    "button_selected_1.wav",
};

// The battlefield effects' other sounds: a rocket's or shell's flight, the
// opening and closing of the time zones and portals, a kamikaze strike. Listed
// after every other tone, so that the tones before keep their pitches.
const char* const EffectEventSounds[] = {
    "bazuka_fly_1.wav",     "stoptime_born_1.wav",   "stoptime_dying_1.wav",
    "timeghost_born_1.wav", "timeghost_dying_1.wav", "timereturn_born_1.wav",
    "kamikadze_fire_1.wav",
};

// Each unit is combined with each event below, 7 x 6 = 42 files such as "RussianT34_fire_1.wav".
// The first of them, "ChineseCC_selected_1.wav", has index 25 and so 800 Hz.
const char* const LevelUnits[] = {"ChineseCC",     "ChineseGreatQorr", "ChineseInfantry",
                                  "ChineseTurtle", "RussianCC",        "RussianInfantry",
                                  "RussianT34"};
const char* const UnitEvents[] = {"selected", "born", "dying", "fire", "move", "idle"};

// Every other unit type answers its selection with the voice of its kind on
// its side (infantry, vehicles and aircraft, buildings), through redirections.
const struct {
    // Must be one of LevelUnits, because the redirection points at that unit's generated
    // "_selected_1.wav".
    const char* voice;
    std::vector<const char*> units;
} SelectedVoices[] = {
    {"RussianInfantry",
     {"RussianSniper", "RussianAngel", "RussianCivil", "RussianIvan", "RussianMedic", "RussianTech",
      "RussianProfessor"}},
    {"RussianT34",
     {"RussianKatusha", "RussianBMP", "RussianT690", "RussianTOS", "RussianShershen", "RussianHelo",
      "RussianSu", "RussianMine", "RussianMech", "Train"}},
    {"RussianCC",
     {"RussianBarrack", "RussianLaboratory", "RussianFactory", "RussianPS", "RussianHelipad",
      "RussianTurret", "NeutralBunker", "NeutralCover"}},
    {"ChineseInfantry",
     {"ChineseOld", "ChineseGrenade", "ChineseMedic", "ChineseTech", "ChineseGeneral",
      "ChineseQorr3", "ChinesePeasant", "ChineseGeneralClone"}},
    {"ChineseTurtle",
     {"ChineseFlametank", "ChineseArtillery", "ChineseDragon", "ChineseMine", "ChineseWhitetiger",
      "ChineseType11", "ChineseBMP", "ChinesePlane"}},
    {"ChineseCC",
     {"ChineseBarrack", "ChineseLaboratory", "ChineseFactory", "ChinesePS", "ChineseHelipad",
      "ChineseTurret"}},
};

const char* const NamedSounds[] = {
    "con_building_limit.wav",
    "con_building_unaccessible.wav",
    "con_cover_capture.wav",
    "con_defeat.wav",
    "con_no_electrecity.wav",
    "con_no_money.wav",
    "con_russianmech_idle_01.wav",
    "con_russianmech_idle_02.wav",
    "con_russianturret_idle_01.wav",
    "con_set_mine.wav",
    "con_task_complete.wav",
    "con_task_new.wav",
    "con_underattack.wav",
    "con_victory.wav",
    "con_Tree_01.wav",
};

} // namespace

// Returns a complete mono 16-bit PCM file. At 4 s and 11025 Hz that is 44100 frames, or 88200 data
// bytes. A length under one frame gives a valid header with no samples. The tone is only true
// while hz stays below half the rate.
std::vector<std::uint8_t> ToneWav(double seconds, double hz, int rate) {
    std::vector<std::uint8_t> data;
    const int frames = int(seconds * rate);
    for (int i = 0; i < frames; ++i) {
        // A short fade at both ends keeps the tone free of clicks.
        const double edge = std::min(1.0, std::min(i, frames - 1 - i) / (0.005 * rate));
        // The peak of 16000 is about half of the 16-bit range. Going through int16_t first keeps
        // the two's complement bits of negative samples when they are stored unsigned.
        PutU16(data, std::uint16_t(std::int16_t(
                         std::lround(16000 * edge * std::sin(2 * M_PI * hz * i / rate)))));
    }
    std::vector<std::uint8_t> b{'R', 'I', 'F', 'F'};
    // The RIFF size counts all that follows this field: "WAVE" (4), the format chunk (8 + 16), the
    // data chunk's header (8) and the samples. For 88200 data bytes it is 88236.
    PutU32(b, std::uint32_t(4 + 8 + 16 + 8 + data.size()));
    for (char c : std::string("WAVEfmt "))
        b.push_back(std::uint8_t(c));
    // Format chunk, in fixed order: its size, PCM (1), one channel, sample rate, bytes per second,
    // bytes per frame and bits per sample. A change to stereo or another depth has to touch the
    // last three as well as the channel count and the data size.
    PutU32(b, 16);
    PutU16(b, 1);
    PutU16(b, 1);
    PutU32(b, std::uint32_t(rate));
    PutU32(b, std::uint32_t(rate * 2));
    PutU16(b, 2);
    PutU16(b, 16);
    for (char c : std::string("data"))
        b.push_back(std::uint8_t(c));
    PutU32(b, std::uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

namespace {

struct ToneName {
    // The folder ends in a slash, since the two are simply joined. The bare name is what
    // SoundPitch looks up, so it should be unique across folders.
    std::string folder, name;
    double seconds;
};

// The one source of order for the pitches; new tones belong at the end if existing ones are to
// keep theirs.
std::vector<ToneName> ToneNames() {
    std::vector<ToneName> names;
    for (const char* name : EffectSounds)
        names.push_back({"SoundFX/Effects/", name, 0.4});
    for (const char* unit : LevelUnits)
        for (const char* event : UnitEvents)
            names.push_back({"SoundFX/Units/", std::string(unit) + "_" + event + "_1.wav", 0.3});
    for (const char* name : NamedSounds)
        names.push_back({"SoundFX/Interface/", name, 0.5});
    names.push_back({"Music/", "level60_briefing.wav", 1.5});
    names.push_back({"Music/", "voice_task_new.wav", 1.0});
    // The number of these names decides where EffectEventSounds start, so a longer list here
    // raises the pitches of those.
    for (const std::string& name : UnitLoopSoundNames())
        names.push_back({"SoundFX/Units/", name, 0.3});
    for (const char* name : EffectEventSounds)
        names.push_back({"SoundFX/Effects/", name, 0.4});
    return names;
}

} // namespace

// Takes the file name without its folder, for instance "bazuka_explosion_1.wav" at index 3 gives
// 360 Hz. A name outside the list gives 0, which includes the .ref files and "music_briefing.wav".
double SoundPitch(const std::string& name) {
    // Each tone its own pitch: 300 Hz and up in steps of 20 Hz, in list order.
    const std::vector<ToneName> names = ToneNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].name == name)
            return 300.0 + 20.0 * double(i);
    return 0.0;
}

std::vector<SoundFile> SoundFiles() {
    std::vector<SoundFile> files;
    const std::vector<ToneName> names = ToneNames();
    // The same formula as in SoundPitch; the two must change together or the reported pitch no
    // longer matches the sound.
    for (std::size_t i = 0; i < names.size(); ++i)
        files.push_back(
            {names[i].folder + names[i].name, ToneWav(names[i].seconds, 300.0 + 20.0 * double(i))});
    // Redirections: the T34's second shot, the turtle's "empty" sound and the
    // other types' selection voices reuse files under another key.
    auto text = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // A redirection's content is a bare file name and a line end, without a folder. The targets
    // named here are among the tones generated from LevelUnits and UnitEvents.
    files.push_back({"SoundFX/Units/RussianT34_fire2_1.ref", text("RussianT34_fire_1.wav\n")});
    files.push_back(
        {"SoundFX/Units/ChineseTurtle_empty_1.ref", text("RussianInfantry_dying_1.wav\n")});
    for (const auto& kind : SelectedVoices)
        for (const char* unit : kind.units)
            files.push_back({"SoundFX/Units/" + std::string(unit) + "_selected_1.ref",
                             text(std::string(kind.voice) + "_selected_1.wav\n")});
    // The briefing music below every other pitch.
    files.push_back({"Music/music_briefing.wav", ToneWav(4.0, 150)});
    return files;
}

// Stops at the first failure it detects and returns false; tracks finished before that stay on
// disk and in written.
bool WriteMusic(const std::string& mediaFolder, std::vector<std::string>& written) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
    if (!codec || !codec->sample_fmts)
        return false;
    const struct {
        const char* name;
        double hz;
    } tracks[] = {{"Music/Veltara_WiP_muzic_01.mp3", 220}, {"Music/music_menu.mp3", 262}};
    for (const auto& track : tracks) {
        AVCodecContext* context = avcodec_alloc_context3(codec);
        context->sample_rate = 44100;
        context->bit_rate = 64000;
        context->sample_fmt = codec->sample_fmts[0];
        context->thread_count = 1;
        av_channel_layout_default(&context->ch_layout, 1);
        // Rate, sample format and channel layout have to be set before this call. It also fills in
        // frame_size, which the frame below depends on.
        if (avcodec_open2(context, codec, nullptr) < 0) {
            avcodec_free_context(&context);
            return false;
        }
        const std::filesystem::path path = std::filesystem::path(mediaFolder) / track.name;
        std::filesystem::create_directories(path.parent_path());
        FILE* file = std::fopen(path.string().c_str(), "wb");
        if (!file) {
            avcodec_free_context(&context);
            return false;
        }
        // One frame is reused for the whole track, sized to what the encoder takes at a time (1152
        // samples for MP3 at this rate).
        AVFrame* frame = av_frame_alloc();
        frame->nb_samples = context->frame_size;
        frame->format = context->sample_fmt;
        av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
        av_frame_get_buffer(frame, 0);
        AVPacket* packet = av_packet_alloc();
        // One frame sent may yield no packet or several, so this reads until the encoder wants
        // more input or, after the flush, has reached its end.
        auto drain = [&]() {
            while (avcodec_receive_packet(context, packet) == 0) {
                std::fwrite(packet->data, 1, std::size_t(packet->size), file);
                av_packet_unref(packet);
            }
        };
        // Six seconds. With 1152 samples a frame, 264600 samples need 230 frames, and the last 360
        // samples of the final one are filled with silence.
        const long total = 44100 * 6;
        for (long done = 0; done < total; done += frame->nb_samples) {
            // The encoder may still hold a reference to the buffer of the frame sent before; this
            // gives the frame a buffer of its own before the samples are overwritten.
            av_frame_make_writable(frame);
            for (int i = 0; i < frame->nb_samples; ++i) {
                // A slow two-note figure.
                const long n = done + i;
                // The note changes every 22050 samples, half a second: 220 Hz, then 330 Hz, then
                // 220 Hz again.
                const double hz = (n / 22050) % 2 ? track.hz * 1.5 : track.hz;
                const double v = n < total ? 0.3 * std::sin(2 * M_PI * hz * double(n) / 44100) : 0;
                // Which format arrives depends on the encoder's first choice. With a single
                // channel, planar and interleaved data look the same, so data[0] is enough.
                // Whatever is neither 16 nor 32-bit integer is written as float.
                if (context->sample_fmt == AV_SAMPLE_FMT_S16 ||
                    context->sample_fmt == AV_SAMPLE_FMT_S16P)
                    reinterpret_cast<std::int16_t*>(frame->data[0])[i] = std::int16_t(v * 32767);
                else if (context->sample_fmt == AV_SAMPLE_FMT_S32 ||
                         context->sample_fmt == AV_SAMPLE_FMT_S32P)
                    reinterpret_cast<std::int32_t*>(frame->data[0])[i] =
                        std::int32_t(v * 2147483647.0);
                else
                    reinterpret_cast<float*>(frame->data[0])[i] = float(v);
            }
            // Time stamps count samples, so each frame starts where the one before ended.
            frame->pts = done;
            if (avcodec_send_frame(context, frame) == 0)
                drain();
        }
        // A null frame tells the encoder that the input is over and makes it hand out the packets
        // it held back. Without this flush, before the file is closed, the end of the track would
        // be lost.
        avcodec_send_frame(context, nullptr);
        drain();
        std::fclose(file);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
        written.push_back(path.string());
    }
    return true;
}

} // namespace VeltaraContent
