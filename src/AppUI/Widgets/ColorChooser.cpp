/*
 * Passes the choice made in a colour dialog on as colorPicked. The dialog is made at the first
 * open() and used again afterwards, so its signal is connected once.
 */
#include "AppUI/Widgets/ColorChooser.h"

#include <QColorDialog>

namespace AppUI {

ColorChooser::~ColorChooser() = default;

DialogColorChooser::DialogColorChooser(QWidget *parent)
    : ColorChooser(parent)
    , m_parent(parent)
{
}

DialogColorChooser::~DialogColorChooser()
{
    // The dialog's parent is the widget, not this object, so it has to be deleted here; if the
    // widget went first, the pointer is already null.
    if (m_dialog)
        m_dialog->deleteLater();
}

void DialogColorChooser::open(const QColor &initial)
{
    if (!m_dialog) {
        m_dialog = new QColorDialog(m_parent);
        m_dialog->setObjectName(QStringLiteral("colorDialog"));
        m_dialog->setOption(QColorDialog::ShowAlphaChannel, false);
        connect(m_dialog, &QColorDialog::colorSelected, this, &ColorChooser::colorPicked);
    }
    m_dialog->setCurrentColor(initial);
    m_dialog->open();
}

} // namespace AppUI
