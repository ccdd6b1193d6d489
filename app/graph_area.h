#pragma once

#include <QFrame>
#include <QImage>

// Control 1017: a bordered area whose client is a 453 x 172 image. Drawing routines paint
// into the image; painting the widget only shows it.
class CGraphArea : public QFrame {
    Q_OBJECT
public:
    explicit CGraphArea(QWidget* parent = nullptr);

    QImage& Image() { return m_image; }
    const QImage& Image() const { return m_image; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
};
