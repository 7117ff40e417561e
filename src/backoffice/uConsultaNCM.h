#pragma once
// NCM look-ups of the product register: the prediction service that answers
// an NCM code for a text (a description or a barcode), and the check of a
// code against the complete NCM table the foreign-trade portal publishes.
//
//   POST https://<host>/api/predict   {"data": ["<text>"]}
//        -> {"data": [{"label": "22021000", ...}]}
//   GET  https://<portal>/classif/NCMCompleta.json
//        -> {"nomenclaturas": [{"codigoNCM": "2202.10.00", ...}, ...]}

#include <QString>
#include <string>

namespace pdv::backoffice {

// The label of a prediction answer (empty when "label" is missing or null).
// Throws std::runtime_error for an answer that is not a JSON object, or has
// no "data" array with a first element that is an object.
QString LerRespostaPrevisaoNCM(const std::string& corpo);
// Whether the table lists the code exactly as given. Throws
// std::runtime_error for an answer that is not such a table.
bool TabelaNCMContem(const std::string& corpo, const QString& ncm);

class TConsultaNCM {
public:
    // Hosts and client settings from the installation (uServicosProduto.h).
    TConsultaNCM();
    QString hostPrevisao, hostPortal;

    // One prediction request; throws std::runtime_error (HttpError) with the
    // reason. Time-outs: 2 s to connect, 4 s in all (the
    // chain runs on the user-interface thread).
    QString Prever(const QString& texto) const;
    // The table check; throws std::runtime_error "Erro ao Consultar NCM do
    // produto. Verifique !" CR LF and the reason.
    bool Conferir(const QString& ncm) const;
};

}  // namespace pdv::backoffice
