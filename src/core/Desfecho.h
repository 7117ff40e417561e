#pragma once
// The outcome of a step that talks to a peer (card, PIX, fiscal document),
// shared by the closing and the card front end.
#include <QString>
#include <utility>

namespace pdv::core {

// How a service of the closing ended. A card is approved (Feito), denied
// (Recusado) or awaits confirmation (Pendente); a PIX is paid (Feito) or
// expired (Recusado); a fiscal document is authorised or issued in
// contingency (Feito, the text says which), denied, rejected or cancelled by
// the authority (Recusado) or left open unissued (Pendente). Cancelado: the
// operator gave up; Desconhecido: the peer's answer was lost. `motivo` is
// what the operator is told; the conclusion shows it.
struct Desfecho {
    enum class Estado { Feito, Recusado, Cancelado, Pendente, Desconhecido };
    Estado estado = Estado::Desconhecido;
    QString motivo;

    static Desfecho feito(QString m = {}) { return {Estado::Feito, std::move(m)}; }
    static Desfecho recusado(QString m = {}) { return {Estado::Recusado, std::move(m)}; }
    static Desfecho cancelado(QString m = {}) { return {Estado::Cancelado, std::move(m)}; }
    static Desfecho pendente(QString m = {}) { return {Estado::Pendente, std::move(m)}; }
    static Desfecho desconhecido(QString m = {}) { return {Estado::Desconhecido, std::move(m)}; }
    bool concluido() const { return estado == Estado::Feito; }
};

}  // namespace pdv::core
