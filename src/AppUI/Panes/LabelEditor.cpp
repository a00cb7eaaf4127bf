/*
 * Lets the user choose how a menu-bar item is labelled and type the text of a custom label. render
 * takes in an item and sets the picker and the text row's visibility, while the user's choices go
 * back through setMode and saveText, which write to the model's layout by item id. Show and Hide
 * events of the text row, caught by eventFilter, load the field and save what was edited. m_text
 * holds the current text, and m_edited tells whether typed text still waits to be written.
 */
#include "AppUI/Panes/LabelEditor.h"

#include "AppUI/Panes/PaneSection.h"
#include "AppUI/Settings/SettingsModel.h"
#include "AppUI/Tr.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace AppUI {

namespace {

// The picker's entries carry these strings as item data. render finds an entry by them and the
// activated handler turns them back into a mode, so both ends must go through this function.
QString tag(LabelEditor::Mode mode)
{
    switch (mode) {
    case LabelEditor::Mode::automatic:
        return QStringLiteral("auto");
    case LabelEditor::Mode::none:
        return QStringLiteral("none");
    case LabelEditor::Mode::custom:
        break;
    }
    return QStringLiteral("custom");
}

} // namespace

// Whatever is neither none nor custom counts as automatic.
LabelEditor::Mode LabelEditor::modeOf(const MenuBarUI::LabelMode &label)
{
    if (label.isNone())
        return Mode::none;
    if (label.isCustom())
        return Mode::custom;
    return Mode::automatic;
}

LabelEditor::LabelEditor(SettingsModel *model, const MenuBarUI::MenuBarItem &item, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_item(item)
{
    setObjectName(QStringLiteral("labelEditor"));
    auto *rows = new QVBoxLayout(this);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);

    auto *pickerRow = new QHBoxLayout;
    QLabel *pickerLabel = PaneText::label(Tr::tr("Label"), this);
    pickerLabel->setObjectName(QStringLiteral("labelModeLabel"));
    m_picker = new QComboBox(this);
    m_picker->setObjectName(QStringLiteral("labelModePicker"));
    m_picker->addItem(Tr::tr("Automatic"), tag(Mode::automatic));
    m_picker->addItem(Tr::tr("None"), tag(Mode::none));
    m_picker->addItem(Tr::tr("Custom"), tag(Mode::custom));
    pickerLabel->setBuddy(m_picker);
    pickerRow->addWidget(pickerLabel);
    pickerRow->addStretch(1);
    pickerRow->addWidget(m_picker);
    rows->addLayout(pickerRow);

    m_textRow = new QWidget(this);
    m_textRow->setObjectName(QStringLiteral("labelTextRow"));
    auto *textLayout = new QHBoxLayout(m_textRow);
    textLayout->setContentsMargins(0, 0, 0, 0);
    QLabel *textLabel = PaneText::label(Tr::tr("Label text"), m_textRow);
    m_field = new QLineEdit(m_textRow);
    m_field->setObjectName(QStringLiteral("labelTextField"));
    m_field->setAccessibleName(Tr::tr("Label text"));
    textLabel->setBuddy(m_field);
    textLayout->addWidget(textLabel);
    textLayout->addWidget(m_field, 1);
    m_textRow->setVisible(m_item.label.isCustom());
    m_textRow->installEventFilter(this);
    rows->addWidget(m_textRow);

    // QComboBox emits activated only for a choice by the user, not for setCurrentIndex, so render
    // cannot write to the layout through this handler.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        const QString value = m_picker->itemData(index).toString();
        if (value == tag(Mode::none))
            setMode(Mode::none);
        else if (value == tag(Mode::custom))
            setMode(Mode::custom);
        else
            setMode(Mode::automatic);
    });
    // textEdited, unlike textChanged, stays silent on setText, so loading the field does not mark
    // it as edited.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_text = text;
        m_edited = true;
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        m_text = m_field->text();
        saveText();
    });
    render(item);
}

void LabelEditor::render(const MenuBarUI::MenuBarItem &item)
{
    // Replaced before the row's visibility changes, because a Show event delivered inside
    // setVisible runs fieldAppeared, which reads the new label from m_item. A row that stays
    // visible gets no such event, so its field is not refilled here.
    m_item = item;
    const QSignalBlocker blockPicker(m_picker);
    const QSignalBlocker blockField(m_field);
    m_picker->setCurrentIndex(m_picker->findData(tag(modeOf(item.label))));
    // Showing the row loads its text; hiding it may save (eventFilter).
    m_textRow->setVisible(item.label.isCustom());
}

void LabelEditor::setMode(Mode mode)
{
    if (!m_model)
        return;
    MenuBarUI::LabelMode label;
    switch (mode) {
    case Mode::automatic:
        label = MenuBarUI::LabelMode::automatic();
        break;
    case Mode::none:
        label = MenuBarUI::LabelMode::none();
        break;
    case Mode::custom:
        // Text from earlier typing is still in m_text: type "Work", choose None, then Custom, and
        // the label becomes "Work". Only an empty m_text falls back to "AI".
        if (m_text.isEmpty())
            m_text = QStringLiteral("AI");
        label = MenuBarUI::LabelMode::custom(m_text);
        break;
    }
    // Typing that was not submitted is dropped when the mode changes.
    m_edited = false;
    const QUuid id = m_item.id;
    m_model->updateLayout([id, label](MenuBarUI::MenuBarLayout &layout) {
        layout = layout.updatingItem(id, [label](MenuBarUI::MenuBarItem &item) { item.label = label; });
    });
}

void LabelEditor::saveText()
{
    // Cleared before the write, so if updateLayout leads to the row being hidden, fieldLeft finds
    // nothing left to save.
    m_edited = false;
    if (!m_model || !m_item.label.isCustom())
        return;
    // Pressing Return on unchanged text leaves the layout alone.
    if (m_text == m_item.label.text)
        return;
    const QUuid id = m_item.id;
    const MenuBarUI::LabelMode label = MenuBarUI::LabelMode::custom(m_text);
    m_model->updateLayout([id, label](MenuBarUI::MenuBarLayout &layout) {
        layout = layout.updatingItem(id, [label](MenuBarUI::MenuBarItem &item) { item.label = label; });
    });
}

void LabelEditor::commitPendingEdits()
{
    // isVisible is also false when an ancestor is hidden; a row that was shown before has then
    // already had its Hide event and gone through fieldLeft.
    if (m_textRow->isVisible())
        fieldLeft();
}

void LabelEditor::fieldAppeared()
{
    const QSignalBlocker blockField(m_field);
    m_text = m_item.label.text;
    m_edited = false;
    m_field->setText(m_text);
}

void LabelEditor::fieldLeft()
{
    if (!m_edited || !m_model)
        return;
    // Saved only while the label, as the model holds it now, is still custom.
    const auto index = m_model->layout().indexOf(m_item.id);
    // m_item may be older than the layout, hence the lookup by id. If the item is gone, or is
    // automatic or none by now, the edit is dropped instead of turning the label back to custom.
    if (!index || !m_model->layout().items.at(*index).label.isCustom()) {
        m_edited = false;
        return;
    }
    saveText();
}

bool LabelEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_textRow) {
        // Spontaneous events come from the window system, for instance when the window is
        // minimised and restored. Those neither save nor reload the field; only the application
        // showing or hiding the row or an ancestor does.
        if (event->type() == QEvent::Show && !event->spontaneous())
            fieldAppeared();
        else if (event->type() == QEvent::Hide && !event->spontaneous())
            fieldLeft();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace AppUI
