#pragma once

// The string table numbers of the messages a movie that stopped early (ZR_ReportMovieStop) and an
// export that went wrong (ZR_ReportExportStatus) show. Each code has its number written out, so a
// code added to the toolkit never moves another's text.

#include "platform/media/MovieExport.h"
#include "platform/media/MovieStop.h"

constexpr int kZR_MovieStopTitleMessage = 3019;
constexpr int kZR_ExportStatusTitleMessage = 3023;

// The text of why a movie stopped; 0 for none (it played to its end or the user stopped it).
constexpr int ZR_MovieStopMessage(zr::media::MovieStop stop) {
    switch (stop) {
    case zr::media::MovieStop::None:
        return 0;
    case zr::media::MovieStop::FileUnreadable:
        return 3020;
    case zr::media::MovieStop::PictureDamaged:
        return 3021;
    case zr::media::MovieStop::SoundDamaged:
        return 3022;
    }
    return 0;
}

// The text of an export's outcome; 0 for one that shows none (done, or stopped by the user).
constexpr int ZR_ExportStatusMessage(zr::media::ExportStatus status) {
    switch (status) {
    case zr::media::ExportStatus::Done:
    case zr::media::ExportStatus::Cancelled:
        return 0;
    case zr::media::ExportStatus::BadOptions:
        return 3024;
    case zr::media::ExportStatus::SourceUnreadable:
        return 3025;
    case zr::media::ExportStatus::EncodeFailed:
        return 3026;
    case zr::media::ExportStatus::WriteFailed:
        return 3027;
    case zr::media::ExportStatus::ReadFailed:
        return 3028;
    }
    return 0;
}
