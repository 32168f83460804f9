#include "tables/doublespinbox.h"

#include <QSignalBlocker>

DoubleSpinBox::DoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
{
    connect(this, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &DoubleSpinBox::onValueChanged);
}

void DoubleSpinBox::setPreviousValue(double value)
{
    // The box bounds and rounds what it is given; the previous value must match what it will hold.
    m_previousValue = QString::number(qBound(minimum(), value, maximum()), 'f', decimals()).toDouble();
}

void DoubleSpinBox::setValueQuietly(double value)
{
    const QSignalBlocker blocker(this);
    setValue(value);
    m_previousValue = this->value();
}

void DoubleSpinBox::onValueChanged(double value)
{
    if (value == m_previousValue)
        return;
    const double previous = m_previousValue;
    m_previousValue = value;
    emit doubleValueChanged(this, previous, value);
}
