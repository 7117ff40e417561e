#pragma once
// What the back-office registers call of other parts of the program, handed
// down from the start-up to the form that opens them and on to the forms
// they open. An empty member is its do-nothing stand-in: the register says
// the function is not available on this terminal.

#include "backoffice/uEtiquetasFila.h"

#include <QString>
#include <functional>
#include <memory>

namespace pdv::core {
class TDMRotinas;
}

namespace pdv::backoffice {

struct ServicosRetaguarda {
    // Taxpayer registry query (the fiscal module's ConsultaIE): the IE of a
    // document in a state, empty when unknown.
    std::function<QString(const QString& documento, const QString& uf)> consultaIE;
    // The history reports form ("F6 | Compras") of a person.
    std::function<void(int pessoa)> abrirCompras;
    // Prints the DANFE of an NF-e XML (the fiscal module).
    std::function<void(const QString& xml)> imprimirNFe;
    // Shows a report file a register wrote (the desktop's viewer). Only on
    // the back office's computer: a till starts no browser.
    std::function<void(const QString& arquivo)> abrirArquivo;
    // Opens a web address in the desktop's browser (the image and product
    // searches); the back office's computer only, as abrirArquivo.
    std::function<void(const QString& url)> abrirEndereco;
    // The company lookup by CNPJ of the people register; null: "Consulta de
    // CNPJ não disponível.".
    pdv::core::TDMRotinas* rotinas = nullptr;
    // Opened at the till: pictures are chosen only among the files of this
    // folder, in the program's own list (no general file dialog, which would
    // browse, rename and delete files as the checkout's account). Empty: the
    // desktop's file dialog (the back office's computer).
    QString pastaImagens;
    // The label queue the product register fills and the layout labels take
    // over; the copies of one value share it (each new value has its own).
    std::shared_ptr<FilaEtiquetas> filaEtiquetas = std::make_shared<FilaEtiquetas>();
};

}  // namespace pdv::backoffice
