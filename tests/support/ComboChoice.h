#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QTest>
#include <gtest/gtest.h>

// Opens the box's list and clicks the entry, as a user chooses.
inline void ChooseInCombo(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    box->showPopup();
    QAbstractItemView* view = box->view();
    const QRect r = view->visualRect(view->model()->index(i, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, r.center());
    ASSERT_EQ(box->currentText(), text);
}
