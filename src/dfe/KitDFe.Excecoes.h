#pragma once
// Exceptions of the fiscal core. Every failure of the fiscal components is one
// of them; each carries only its message (UTF-8).

#include <string>

#include "dfe/KitDFe.Conversao.h"

namespace pdv::dfe {

class EKitDFeException : public EKitException {
public:
    explicit EKitDFeException(const std::string& msg) : EKitException(msg) {}
    static EKitDFeException Create(const std::string& msg) { return EKitDFeException(msg); }
    static EKitDFeException CreateDef(const std::string& msg) { return EKitDFeException(msg); }
};

class EKitDFeExceptionNoPrivateKey : public EKitDFeException {
public:
    using EKitDFeException::EKitDFeException;
};

class EKitDFeExceptionTimeOut : public EKitDFeException {
public:
    using EKitDFeException::EKitDFeException;
};

// The authority's server certificate failed verification (unknown issuer,
// expired, or issued for another name: libcurl's code 60). Kept apart from
// other connection failures so the operator is told the cause.
class EKitDFeExceptionCertificadoServidor : public EKitDFeException {
public:
    using EKitDFeException::EKitDFeException;
};

// The NF-e component's own kind (messages of the document list and services).
class EKitNFeException : public EKitDFeException {
public:
    using EKitDFeException::EKitDFeException;
};

}  // namespace pdv::dfe
