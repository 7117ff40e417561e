#pragma once
// Main window until the sale screen arrives: shows the company, this
// terminal and the state of the connection.

#include <QWidget>

namespace pdv::core {
class TDados;
}

class TFrmInicio : public QWidget {
public:
    TFrmInicio(pdv::core::TDados* dados, QWidget* parent = nullptr);
};
