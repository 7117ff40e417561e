#pragma once
// Reader of the NF-e/NFC-e XML (national layout 4.00; the 3.10 and 2.00
// branches chosen by infNFe's versao) into the document model. Takes the bare
// NFe element or the authorised nfeProc/procNFe with its protocol.
//
// The text comes from outside (stored documents, files): it is parsed without
// entity substitution, DTDs or network access, and every failure is an
// exception carrying a Portuguese message (pdv::dfe::EKitException or the
// tree's EKitXmlException); nothing is rolled back in the model.

#include <string>

#include "nfe/KitNFe.Classes.h"
#include "nfe/KitXmlReader.h"

namespace pdv::nfe {

class TNFeXmlReader : public TKitXmlReader {
public:
    // The document is not owned; it is read into as it stands (collections
    // that the layout repeats are appended to, not cleared).
    explicit TNFeXmlReader(TNFe& nfe) : FNFe(&nfe) {}
    explicit TNFeXmlReader(TNFe* nfe) : FNFe(nfe) {}

    TNFe* NFe() const { return FNFe; }
    void SetNFe(TNFe* nfe) { FNFe = nfe; }

    // Reads Arquivo into NFe(); true, or an exception.
    bool LerXml() override;

private:
    using No = TKitXmlNo;

    void LerProtNFe(No ANode);
    void LerInfNFeSupl(No ANode);
    void LerInfNFe(No ANode);
    // header groups
    void LerIde(No ANode);
    void LerEmit(No ANode);
    void LerAvulsa(No ANode);
    void LerDest(No ANode);
    void LerRetirada(No ANode);
    void LerEntrega(No ANode);
    void LerAutXML(No ANode);
    // items
    void LerDet(No ANode);
    void LerProd(No ANode, TProd& Prod);
    void LerComb(No ANode, TComb& comb);
    void LerImposto(No ANode, TImposto& Imposto);
    void LerICMS(No ANode, TICMS& ICMS);
    void LerIS(No ANode, TgIS& IS);
    void LerIBSCBS(No ANode, TIBSCBS& IBSCBS);
    // totals and the rest
    void LerTotal(No ANode);
    void LerIBSCBSTot(No ANode, TIBSCBSTot& Tot);
    void LerTransp(No ANode);
    void LerCobrPag(No infNFe);
    void LerInfAdic(No ANode);
    void LerRestantes(No infNFe);

    bool Desde3() const { return FNFe->infNFe.Versao >= 3.0; }
    bool Desde4() const { return FNFe->infNFe.Versao >= 4.0; }

    TNFe* FNFe;
};

}  // namespace pdv::nfe
