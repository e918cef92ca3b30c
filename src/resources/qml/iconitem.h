#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class QNetworkReply;

namespace kumopad {

// Draws one icon value: a glyph of the set (stroked in `color`, scaled from the 24 × 24 grid) or
// a picture, cropped to cover the item, with rounded corners. Unknown ids draw the dots glyph.
class IconItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY strokeWidthChanged)
    Q_PROPERTY(bool isImage READ isImage NOTIFY nameChanged)
    Q_PROPERTY(bool imageReady READ imageReady NOTIFY imageReadyChanged)

public:
    explicit IconItem(QQuickItem *parent = nullptr);
    ~IconItem() override;

    QString name() const { return m_name; }
    void setName(const QString &name);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    qreal strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(qreal width);
    bool isImage() const { return m_isImage; }
    bool imageReady() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void nameChanged();
    void colorChanged();
    void strokeWidthChanged();
    void imageReadyChanged();

protected:
    void componentComplete() override;

private:
    void loadImage();
    void setImage(QImage image);
    void dropReply();

    QString m_name;
    QColor m_color = Qt::black;
    qreal m_strokeWidth = 1.7;
    bool m_isImage = false;
    QImage m_image;
    QImage m_scaled; // m_image cropped and scaled for the current pixel size
    QPointer<QNetworkReply> m_reply;
};

} // namespace kumopad
