#pragma once

#include <QDoubleSpinBox>
#include <QString>

// A spin box of the pricing panels that reports each change together with the value it had
// before, so the owner can record the change as an undo step. Changes made by the undo step
// itself are not reported again: the step first sets the previous value to the value it is
// about to set (setPreviousValue), so the box sees no change to report.
class DoubleSpinBox : public QDoubleSpinBox
{
    Q_OBJECT

public:
    explicit DoubleSpinBox(QWidget *parent = nullptr);

    double previousValue() const { return m_previousValue; }
    // Stores the previous value (as the box would hold it: within its range, at its decimals)
    // without emitting anything.
    void setPreviousValue(double value);
    // Shows a value loaded from settings: no signal at all, and the value becomes the previous
    // value so the next user change is reported from it.
    void setValueQuietly(double value);

    // What the value belongs to (for example a product and band). The owner sets it whenever the
    // box starts showing the value of something else; an undo step recorded for another context
    // does not touch the box.
    QString contextKey() const { return m_contextKey; }
    void setContextKey(const QString &key) { m_contextKey = key; }

signals:
    void doubleValueChanged(DoubleSpinBox *box, double oldValue, double newValue);

public slots:
    void onValueChanged(double value);

private:
    double m_previousValue = 0;
    QString m_contextKey;
};
