/*
 * Paints the program's icon with QPainter to a 64-unit plan scaled to the size asked for: a
 * rounded body, a display with two lines, and four rows of keys. Several painted sizes are
 * gathered into one QIcon.
 */
#include "app/ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

namespace orbelin {

QImage ProgramIconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is in 64ths of the side: at size 32 the body's 40-unit width becomes
    // 20 pixels.
    p.scale(size / 64.0, size / 64.0);

    // Body.
    p.setPen(QPen(QColor(30, 30, 30), 2));
    p.setBrush(QColor(70, 74, 80));
    p.drawRoundedRect(QRectF(12, 2, 40, 60), 6, 6);
    // Display.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(186, 204, 170));
    p.drawRect(QRectF(17, 7, 30, 16));
    p.setPen(QPen(QColor(40, 60, 40), 2));
    p.drawLine(QPointF(20, 12), QPointF(36, 12));
    p.drawLine(QPointF(20, 18), QPointF(30, 18));
    // Keys.
    p.setPen(Qt::NoPen);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // The top row of keys has its own colour; the other three rows share one.
            p.setBrush(row == 0 ? QColor(230, 170, 60) : QColor(210, 210, 210));
            p.drawRoundedRect(QRectF(17 + col * 8, 28 + row * 8, 6, 5), 1, 1);
        }
    }
    p.end();
    return image;
}

QIcon ProgramIcon() {
    QIcon icon;
    // Six sizes, each painted at its own pixel size rather than scaled from a single image.
    for (int size : {16, 24, 32, 48, 64, 128}) icon.addPixmap(QPixmap::fromImage(ProgramIconImage(size)));
    return icon;
}

}  // namespace orbelin
