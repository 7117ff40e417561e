#include "core/Udados.Mensagens.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace pdv::core {

namespace {

// The X11 desktop of DISPLAY, spoken to through xcb on a connection of its
// own (the program's screens may be on another platform, offscreen or
// Wayland).
class JanelasXcb : public JanelasDaTela {
public:
    explicit JanelasXcb(xcb_connection_t* c, xcb_window_t raiz) : c_(c), raiz_(raiz)
    {
        clientes_ = atomo("_NET_CLIENT_LIST");
        nomeNet_ = atomo("_NET_WM_NAME");
        utf8_ = atomo("UTF8_STRING");
        protocolos_ = atomo("WM_PROTOCOLS");
        apagar_ = atomo("WM_DELETE_WINDOW");
    }
    ~JanelasXcb() override { xcb_disconnect(c_); }

    std::vector<std::uint32_t> Janelas() override
    {
        // The window manager's list of client windows (their frames are the
        // root's children); the root's children when no manager keeps one.
        std::vector<std::uint32_t> r = valores32(raiz_, clientes_, XCB_ATOM_WINDOW);
        if (!r.empty()) return r;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> arvore(
            xcb_query_tree_reply(c_, xcb_query_tree(c_, raiz_), nullptr), &std::free);
        if (!arvore) return r;
        const xcb_window_t* filhos = xcb_query_tree_children(arvore.get());
        r.assign(filhos, filhos + xcb_query_tree_children_length(arvore.get()));
        return r;
    }

    QString Titulo(std::uint32_t janela) override
    {
        const QByteArray net = propriedade(janela, nomeNet_, utf8_);
        if (!net.isEmpty()) return QString::fromUtf8(net);
        return QString::fromLatin1(propriedade(janela, XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
    }

    bool PedeFechamento(std::uint32_t janela) override
    {
        // Only a window that takes the close request is sent it.
        if (apagar_ == XCB_ATOM_NONE || !contem(janela, protocolos_, apagar_)) return false;
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = janela;
        ev.type = protocolos_;
        ev.data.data32[0] = apagar_;
        ev.data.data32[1] = XCB_CURRENT_TIME;
        const xcb_void_cookie_t k =
            xcb_send_event_checked(c_, 0, janela, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&ev));
        xcb_generic_error_t* erro = xcb_request_check(c_, k);
        std::free(erro);
        return erro == nullptr;
    }

private:
    xcb_atom_t atomo(const char* nome)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> r(
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 1, std::uint16_t(std::strlen(nome)), nome), nullptr),
            &std::free);
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    // The property's bytes when it has that type and format (8 for text, 32
    // for lists of windows or atoms); empty otherwise.
    QByteArray propriedade(xcb_window_t janela, xcb_atom_t nome, xcb_atom_t tipo, int formato = 8)
    {
        if (nome == XCB_ATOM_NONE) return {};
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> r(
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, janela, nome, tipo, 0, kMaximo), nullptr), &std::free);
        if (!r || r->type != tipo || r->format != formato) return {};
        // The value's length is in bytes, whatever the format.
        return QByteArray(static_cast<const char*>(xcb_get_property_value(r.get())),
                          xcb_get_property_value_length(r.get()));
    }

    std::vector<std::uint32_t> valores32(xcb_window_t janela, xcb_atom_t nome, xcb_atom_t tipo)
    {
        const QByteArray b = propriedade(janela, nome, tipo, 32);
        std::vector<std::uint32_t> r(std::size_t(b.size()) / 4);
        if (!r.empty()) std::memcpy(r.data(), b.constData(), r.size() * 4);
        return r;
    }

    // Whether the window's list of atoms `nome` holds `valor`.
    bool contem(xcb_window_t janela, xcb_atom_t nome, xcb_atom_t valor)
    {
        const QByteArray b = propriedade(janela, nome, XCB_ATOM_ATOM, 32);
        for (qsizetype i = 0; i + 4 <= b.size(); i += 4) {
            std::uint32_t v = 0;
            std::memcpy(&v, b.constData() + i, 4);
            if (v == valor) return true;
        }
        return false;
    }

    // In 32-bit units: long enough for any title or window list.
    static constexpr std::uint32_t kMaximo = 1u << 16;
    xcb_connection_t* c_;
    xcb_window_t raiz_;
    xcb_atom_t clientes_, nomeNet_, utf8_, protocolos_, apagar_;
};

}  // namespace

std::unique_ptr<JanelasDaTela> JanelasX11()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
    int tela = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &tela);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return nullptr;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < tela && it.rem; ++i) xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(c);
        return nullptr;
    }
    return std::make_unique<JanelasXcb>(c, it.data->root);
}

}  // namespace pdv::core
