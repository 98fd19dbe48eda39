#include "platform/qt/peers/QtButtonIcon.h"

#include "platform/toolbox/Controls.h"
#include "platform/toolbox/Icons.h"

#include <QImage>
#include <QPixmap>

namespace zr::qt {

QIcon ButtonContentIcon(tb::ControlRef c) {
    tb::ControlButtonContentInfo content;
    if (tb::GetControlData(c, 0, tb::kControlBevelButtonContentTag, &content) != tb::noErr ||
        content.contentType != tb::kControlContentIconRef)
        return {};
    tb::IconImage image;
    if (!tb::GetIconRefImage(content.iconRef, &image))
        return {};
    QImage pixels(image.rgba.data(), image.width, image.height, image.width * 4,
                  QImage::Format_RGBA8888);
    return QIcon(QPixmap::fromImage(pixels.copy()));
}

} // namespace zr::qt
