#pragma once
// CF-e XML reader: fills a TCFe from the coupon's text, in either form
// (application data or the complete coupon the device authorised).

#include "dfe/pcnLeitor.h"
#include "sat/pcnCFe.h"

namespace pdv::sat::cfe {

class TCFeR {
public:
    explicit TCFeR(TCFe& AOwner) : CFe(AOwner) {}

    pdv::dfe::TLeitor Leitor;
    TCFe& CFe;

    // Reads Leitor.Arquivo into the document. Conversion errors of the
    // fields (a date or an item number that is not one) raise.
    bool LerXml();

private:
    void LerItem(TDetCollectionItem& item, const std::string& quote, int nItem);
};

}  // namespace pdv::sat::cfe
