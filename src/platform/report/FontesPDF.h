#pragma once
// The TrueType faces a PDF of the report layer embeds. What a face needs
// before any document can use it (its tables read and split into glyphs) is
// prepared once per process and kept in a small cache; each document then
// embeds only the glyphs it drew, renumbered from 1 (0 is the missing
// glyph), so that a receipt carries a few kilobytes of each face.

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace pdv::report::pdf {

// A face's tables as the font file has them, split for subsetting. Immutable
// once built: documents on several threads share it.
struct FaceTrueType {
    QByteArray head, hhea, maxp, hmtx, glyf, cvt, fpgm, prep, os2, post;
    std::vector<uint32_t> inicioGlifo;  // numGlifos + 1 offsets into glyf
    int numGlifos = 0;
    int numMetricas = 0;  // hhea.numberOfHMetrics
    int unidadesPorEm = 1000;
    QByteArray nomePostScript;
    double caixa[4] = {0, 0, 0, 0};  // the head's bounding box, in 1000ths of an em
    double ascendente = 0, descendente = 0, alturaMaiusculas = 0, anguloItalico = 0;
    bool larguraFixa = false;

    int avanco(uint32_t glifo) const;  // in font units
    // The glyphs a composite glyph is made of (empty for a simple one) and
    // where their numbers sit in its data.
    void componentes(uint32_t glifo, std::vector<uint32_t>& glifos, std::vector<int>* posicoes = nullptr) const;
};

// The face of a font the layer drew with, prepared once per process; null
// when it cannot be embedded (not TrueType outlines, no glyphs, or its
// licence forbids embedding, or no font at all): its glyphs are then drawn as
// outlines.
std::shared_ptr<const FaceTrueType> FaceDe(const QRawFont& fonte);
// How many faces the process keeps prepared (tests).
int FacesPreparadas();

// One face as one document uses it: the glyphs drawn, their numbers in the
// subset, and the text each one stands for.
class FonteDoDocumento {
public:
    explicit FonteDoDocumento(std::shared_ptr<const FaceTrueType> face);

    // The subset's number of a glyph of the face (added on first use, with
    // the glyphs it is made of).
    uint16_t usar(uint32_t glifo);
    // The characters a subset glyph stands for, kept from its first use.
    void texto(uint16_t cid, const QString& t);
    bool temTexto(uint16_t cid) const { return cid < unicode_.size() && !unicode_[cid].isEmpty(); }
    // Glyph widths in 1000ths of an em, by subset number.
    double largura(uint16_t cid) const { return larguras_[cid]; }

    const FaceTrueType& face() const { return *face_; }
    int quantidade() const { return static_cast<int>(glifos_.size()); }

    // The subset as a TrueType file (the FontFile2 stream), the /W array of
    // the CID font and its ToUnicode CMap.
    QByteArray arquivo() const;
    QByteArray matrizLarguras() const;
    QByteArray mapaUnicode() const;
    // Six capital letters naming this subset, the same for the same glyphs.
    QByteArray etiqueta(int ordem) const;

private:
    std::shared_ptr<const FaceTrueType> face_;
    std::vector<uint32_t> glifos_;  // the face's glyph, by subset number
    std::vector<double> larguras_;
    std::vector<QString> unicode_;
    QHash<uint32_t, uint16_t> numero_;
};

}  // namespace pdv::report::pdf
