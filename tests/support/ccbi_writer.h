// Writes CocosBuilder ".ccbi" files (format version 5) from readable descriptions, so that tests
// build their fixtures in code. The encodings are the publisher's: byte-aligned Elias-gamma
// integers (least significant bit first), typed floats, big-endian string lengths, one string
// cache sorted by use.
#ifndef KESTREL_TESTS_SUPPORT_CCBI_WRITER_H
#define KESTREL_TESTS_SUPPORT_CCBI_WRITER_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace ccbi
{

// Property type ids.
enum Type
{
    // Ids run from 0 in declaration order, and Writer::prop writes the id as is; Check is 9,
    // encoded as gamma(10), so reordering or inserting shifts every later id on the wire.
    Position = 0,
    Size,
    Point,
    PointLock,
    ScaleLock,
    Degrees,
    Integer,
    Float,
    FloatVar,
    Check,
    SpriteFrame,
    Texture,
    Byte,
    Color3,
    Color4FVar,
    Flip,
    Blendmode,
    FntFile,
    Text,
    FontTTF,
    IntegerLabeled,
    Block,
    Animation,
    CCBFile,
    String,
    BlockCCControl,
    FloatScale,
    FloatXY
};

// One encoded field of a value.
struct Field
{
    // Picks the encoding in Writer::fields: UInt and SInt as gamma codes, Real through
    // Encoder::real, Bool and Octet as one raw byte, Str as a cache index.
    enum Kind
    {
        UInt,
        SInt,
        Real,
        Bool,
        Octet,
        Str
    } kind;
    // Holds every numeric kind; a float widened to double is exact, so a Real converts back to the
    // same float.
    double number;
    // Read only for Str fields, and each such text is counted into the string cache.
    std::string text;
};

inline Field u(unsigned int v)
{
    return {Field::UInt, (double)v, ""};
}
inline Field s(int v)
{
    return {Field::SInt, (double)v, ""};
}
inline Field f(float v)
{
    return {Field::Real, (double)v, ""};
}
inline Field b(bool v)
{
    return {Field::Bool, v ? 1.0 : 0.0, ""};
}
inline Field byte(unsigned int v)
{
    return {Field::Octet, (double)v, ""};
}
inline Field str(const std::string& v)
{
    return {Field::Str, 0, v};
}

struct Prop
{
    int type;
    std::string name;
    std::vector<Field> value;
    // Written as one byte after the property name; check is the only shorthand that sets it.
    int platform = 0;
};

// One keyframe: easing 2..7 carry their option.
struct Keyframe
{
    float time;
    int easing;
    std::vector<Field> value;
    // Ignored unless easing is between 2 and 7.
    float option = 0;
};

struct AnimatedProp
{
    std::string name;
    int type;
    std::vector<Keyframe> keyframes;
};

struct NodeSequence
{
    int sequenceId;
    std::vector<AnimatedProp> props;
};

struct Node
{
    std::string cls;
    std::vector<Prop> props;
    std::vector<Node> children;
    // Zero means no assignName is written or counted.
    int assignType = 0;
    std::string assignName;
    // Written after props, but both counts come first.
    std::vector<Prop> extraProps;
    std::vector<NodeSequence> sequences;
    // Cached and written only when the Document's jsControlled is set.
    std::string jsController;
};

struct Callback
{
    float time;
    std::string name;
    int target;
};

struct Sound
{
    float time;
    std::string file;
    // The defaults 1, 0 and 1 each take a single byte in Encoder::real.
    float pitch = 1, pan = 0, gain = 1;
};

struct Sequence
{
    float duration;
    std::string name;
    int id;
    // -1 marks no chained sequence; it is written as a signed code.
    int chained = -1;
    std::vector<Callback> callbacks;
    std::vector<Sound> sounds;
};

struct Document
{
    Node root;
    std::vector<Sequence> sequences;
    int autoPlay = -1;
    // Sets the header's js byte and adds a jsController index to every node.
    bool jsControlled = false;
};

// --- property shorthands ----------------------------------------------------------------------------

inline Prop position(float x, float y, int type = 0, const char* name = "position")
{
    // Position, size, scaleLock and floatScale end with an unsigned type field after their
    // numbers.
    return {Position, name, {f(x), f(y), u(type)}};
}
inline Prop size(const char* name, float w, float h, int type = 0)
{
    return {Size, name, {f(w), f(h), u(type)}};
}
inline Prop point(const char* name, float x, float y)
{
    return {Point, name, {f(x), f(y)}};
}
inline Prop pointLock(const char* name, float x, float y)
{
    return {PointLock, name, {f(x), f(y)}};
}
inline Prop scaleLock(const char* name, float x, float y, int type = 0)
{
    return {ScaleLock, name, {f(x), f(y), u(type)}};
}
inline Prop degrees(const char* name, float v)
{
    return {Degrees, name, {f(v)}};
}
inline Prop integer(const char* name, int v)
{
    return {Integer, name, {s(v)}};
}
inline Prop real(const char* name, float v)
{
    return {Float, name, {f(v)}};
}
inline Prop floatVar(const char* name, float v, float var)
{
    return {FloatVar, name, {f(v), f(var)}};
}
inline Prop check(const char* name, bool v, int platform = 0)
{
    return {Check, name, {b(v)}, platform};
}
inline Prop spriteFrame(const char* name, const std::string& sheet, const std::string& frame)
{
    return {SpriteFrame, name, {str(sheet), str(frame)}};
}
inline Prop texture(const char* name, const std::string& file)
{
    return {Texture, name, {str(file)}};
}
inline Prop octet(const char* name, unsigned int v)
{
    return {Byte, name, {byte(v)}};
}
inline Prop color3(const char* name, unsigned r, unsigned g, unsigned bl)
{
    return {Color3, name, {byte(r), byte(g), byte(bl)}};
}
inline Prop color4FVar(const char* name, const float (&c)[4], const float (&var)[4])
{
    return {
        Color4FVar, name, {f(c[0]), f(c[1]), f(c[2]), f(c[3]), f(var[0]), f(var[1]), f(var[2]), f(var[3])}};
}
inline Prop flip(const char* name, bool x, bool y)
{
    return {Flip, name, {b(x), b(y)}};
}
inline Prop blend(const char* name, unsigned src, unsigned dst)
{
    return {Blendmode, name, {u(src), u(dst)}};
}
inline Prop fntFile(const char* name, const std::string& v)
{
    return {FntFile, name, {str(v)}};
}
inline Prop text(const char* name, const std::string& v)
{
    return {Text, name, {str(v)}};
}
inline Prop fontTTF(const char* name, const std::string& v)
{
    return {FontTTF, name, {str(v)}};
}
inline Prop integerLabeled(const char* name, int v)
{
    return {IntegerLabeled, name, {s(v)}};
}
inline Prop block(const char* name, const std::string& selector, unsigned target)
{
    return {Block, name, {str(selector), u(target)}};
}
inline Prop animation(const char* name, const std::string& file, const std::string& anim)
{
    return {Animation, name, {str(file), str(anim)}};
}
inline Prop ccbFile(const char* name, const std::string& path)
{
    return {CCBFile, name, {str(path)}};
}
inline Prop string(const char* name, const std::string& v)
{
    return {String, name, {str(v)}};
}
inline Prop blockCCControl(const char* name, const std::string& selector, unsigned target, unsigned events)
{
    return {BlockCCControl, name, {str(selector), u(target), u(events)}};
}
inline Prop floatScale(const char* name, float v, int type = 0)
{
    return {FloatScale, name, {f(v), u(type)}};
}
inline Prop floatXY(const char* name, float x, float y)
{
    return {FloatXY, name, {f(x), f(y)}};
}

// --- encoder ------------------------------------------------------------------------------------

class Encoder
{
public:
    // Grows as each Encoder call appends its bytes, and Writer returns it whole at the end of
    // encode.
    std::vector<uint8_t> bytes;

    // The Elias-gamma code of m >= 1, byte aligned.
    void gamma(uint64_t m)
    {
        // L ends as floor(log2 m), the number of bits after m's leading one; uint and sint only
        // ever pass m of at least 1.
        int L = 0;
        while ((m >> (L + 1)) != 0)
        {
            ++L;
        }
        // L zero bits, then m's L+1 bits from the most significant down; for m = 5 (binary 101), L
        // is 2 and the sequence is 0,0,1,0,1.
        std::vector<int> bits(L, 0);
        for (int i = L; i >= 0; --i)
        {
            bits.push_back((int)((m >> i) & 1));
        }
        size_t start = bytes.size();
        // Bit i goes into bit i%8 of byte i/8 in freshly zeroed bytes, so each code starts on a
        // new byte and pads with zeros; m = 5 sets bits 2 and 4 and gives the single byte 0x14.
        bytes.resize(start + (bits.size() + 7) / 8, 0);
        for (size_t i = 0; i < bits.size(); ++i)
        {
            if (bits[i])
            {
                bytes[start + i / 8] |= (uint8_t)(1 << (i % 8));
            }
        }
    }
    // Shifts by one so that zero can be written; uint(0) is gamma(1), the byte 0x01, and uint(5)
    // is gamma(6), bits 0,0,1,1,0, the byte 0x0C.
    void uint(uint64_t n) { gamma(n + 1); }
    // Maps 0, -1, 1, -2, 2 to 1, 2, 3, 4, 5, so every value reaches gamma as at least 1; sint(-1)
    // is gamma(2), the byte 0x02.
    void sint(int64_t d) { gamma(d >= 0 ? (uint64_t)(2 * d + 1) : (uint64_t)(-2 * d)); }
    void octet(unsigned v) { bytes.push_back((uint8_t)v); }
    // A type byte and then its payload: 0, 1, -1 and 0.5 need only the type byte (0 to 3); other
    // whole numbers below 1e9 in magnitude take type 4 and a signed gamma code, so 480 becomes 4
    // then gamma(961); anything else, NaN and infinities included, takes type 5 and four raw
    // bytes.
    void real(float v)
    {
        if (v == 0)
        {
            octet(0);
        }
        else if (v == 1)
        {
            octet(1);
        }
        else if (v == -1)
        {
            octet(2);
        }
        else if (v == 0.5f)
        {
            octet(3);
        }
        else if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e9)
        {
            octet(4);
            sint((int64_t)v);
        }
        else
        {
            octet(5);
            uint32_t bits;
            // memcpy copies the float's bit pattern without a conversion, and the loop below
            // writes it least significant byte first whatever the host's byte order.
            memcpy(&bits, &v, 4);
            for (int i = 0; i < 4; ++i)
            {
                octet((bits >> (8 * i)) & 0xFF);
            }
        }
    }
    void string(const std::string& v)
    {
        // The length as two bytes, high byte first, then the characters with no terminator.
        octet((v.size() >> 8) & 0xFF);
        octet(v.size() & 0xFF);
        bytes.insert(bytes.end(), v.begin(), v.end());
    }
};

class Writer
{
public:
    // The whole file.
    static std::vector<uint8_t> write(const Document& doc)
    {
        // Two passes are required: countDocument must see every string before encode assigns
        // indexes, because cached looks each one up with map::at, which throws std::out_of_range
        // for a string that was not counted.
        Writer w;
        w.countDocument(doc);
        return w.encode(doc);
    }

private:
    // Uses per string; std::map keeps its keys in text order, and encode relies on that for its
    // ties.
    std::map<std::string, int> m_uses;
    // Each string's position in the written cache, filled by encode from the sorted uses.
    std::map<std::string, unsigned> m_index;
    Encoder m_out;

    void use(const std::string& v) { ++m_uses[v]; }

    void countFields(const std::vector<Field>& fields)
    {
        for (const Field& field : fields)
        {
            if (field.kind == Field::Str)
            {
                use(field.text);
            }
        }
    }

    void countNode(const Node& node, bool js)
    {
        use(node.cls);
        use("");
        if (js)
        {
            use(node.jsController);
        }
        // The counting mirrors node(): assignName and jsController are counted only where node()
        // writes them, so counts match the references actually written.
        if (node.assignType != 0)
        {
            use(node.assignName);
        }
        // The counting visits sequences, props and children in a different order than node()
        // writes them; only the totals matter here.
        for (const NodeSequence& seq : node.sequences)
        {
            for (const AnimatedProp& prop : seq.props)
            {
                use(prop.name);
                for (const Keyframe& kf : prop.keyframes)
                {
                    countFields(kf.value);
                }
            }
        }
        for (const Prop& prop : node.props)
        {
            use(prop.name);
            countFields(prop.value);
        }
        for (const Prop& prop : node.extraProps)
        {
            use(prop.name);
            countFields(prop.value);
        }
        for (const Node& child : node.children)
        {
            countNode(child, js);
        }
    }

    void countDocument(const Document& doc)
    {
        for (const Sequence& seq : doc.sequences)
        {
            use(seq.name);
            for (const Callback& cb : seq.callbacks)
            {
                use(cb.name);
            }
            for (const Sound& sound : seq.sounds)
            {
                use(sound.file);
            }
        }
        countNode(doc.root, doc.jsControlled);
    }

    // A cached string is written as its table index through uint; the most used string, index 0,
    // costs one byte.
    void cached(const std::string& v) { m_out.uint(m_index.at(v)); }

    void fields(const std::vector<Field>& values)
    {
        for (const Field& field : values)
        {
            switch (field.kind)
            {
            case Field::UInt:
                // number is truncated back to an integer; values built by u and s are already
                // whole.
                m_out.uint((uint64_t)field.number);
                break;
            case Field::SInt:
                m_out.sint((int64_t)field.number);
                break;
            case Field::Real:
                m_out.real((float)field.number);
                break;
            case Field::Bool:
            case Field::Octet:
                // Bool and Octet both become one raw byte, so b(true) is 0x01; the uint8_t cast in
                // octet keeps only the low eight bits.
                m_out.octet((unsigned)field.number);
                break;
            case Field::Str:
                cached(field.text);
                break;
            }
        }
    }

    void prop(const Prop& p)
    {
        // Each property is its type id, its name's cache index, the platform byte, then its fields
        // in the order the shorthand put them.
        m_out.uint(p.type);
        cached(p.name);
        m_out.octet(p.platform);
        fields(p.value);
    }

    void node(const Node& n, bool js)
    {
        cached(n.cls);
        if (js)
        {
            cached(n.jsController);
        }
        // assignType is always written; the name follows only when it is nonzero.
        m_out.uint(n.assignType);
        if (n.assignType != 0)
        {
            cached(n.assignName);
        }
        // Animated sequences come before the plain properties, each with its sequence id and
        // property count.
        m_out.uint(n.sequences.size());
        for (const NodeSequence& seq : n.sequences)
        {
            m_out.uint(seq.sequenceId);
            m_out.uint(seq.props.size());
            for (const AnimatedProp& ap : seq.props)
            {
                cached(ap.name);
                m_out.uint(ap.type);
                m_out.uint(ap.keyframes.size());
                for (const Keyframe& kf : ap.keyframes)
                {
                    m_out.real(kf.time);
                    m_out.uint(kf.easing);
                    // The option is written only for easing 2 to 7; an option set on any other
                    // easing is dropped.
                    if (kf.easing >= 2 && kf.easing <= 7)
                    {
                        m_out.real(kf.option);
                    }
                    fields(kf.value);
                }
            }
        }
        // Both counts precede both lists, so props and extraProps follow as two runs.
        m_out.uint(n.props.size());
        m_out.uint(n.extraProps.size());
        for (const Prop& p : n.props)
        {
            prop(p);
        }
        for (const Prop& p : n.extraProps)
        {
            prop(p);
        }
        // Children follow depth first, each with the same js flag as the root.
        m_out.uint(n.children.size());
        for (const Node& child : n.children)
        {
            node(child, js);
        }
    }

    std::vector<uint8_t> encode(const Document& doc)
    {
        // Most used first, as the publisher sorts; ties by text so files are reproducible.
        std::vector<std::pair<std::string, int>> order(m_uses.begin(), m_uses.end());
        // The copied map is in text order and stable_sort keeps that order among equal counts;
        // uses {a:1, b:3, c:1} give b, a, c, indexed 0, 1, 2.
        std::stable_sort(order.begin(), order.end(),
                         [](const std::pair<std::string, int>& a, const std::pair<std::string, int>& b)
                         { return a.second > b.second; });
        for (size_t i = 0; i < order.size(); ++i)
        {
            m_index[order[i].first] = (unsigned)i;
        }

        // The four bytes are written exactly as listed, ahead of the version number.
        const char magic[] = {'i', 'b', 'c', 'c'};
        m_out.bytes.assign(magic, magic + 4);
        // Header order: version 5 as uint, the js byte, then the string table.
        m_out.uint(5);
        m_out.octet(doc.jsControlled ? 1 : 0);
        // The table count, then each string with its two-byte length; after this, strings appear
        // only as indexes.
        m_out.uint(order.size());
        for (const auto& entry : order)
        {
            m_out.string(entry.first);
        }
        m_out.uint(doc.sequences.size());
        for (const Sequence& seq : doc.sequences)
        {
            m_out.real(seq.duration);
            cached(seq.name);
            m_out.uint(seq.id);
            // chained defaults to -1, so it goes through sint; -1 encodes as the byte 0x02.
            m_out.sint(seq.chained);
            m_out.uint(seq.callbacks.size());
            for (const Callback& cb : seq.callbacks)
            {
                m_out.real(cb.time);
                cached(cb.name);
                m_out.uint(cb.target);
            }
            m_out.uint(seq.sounds.size());
            for (const Sound& sound : seq.sounds)
            {
                m_out.real(sound.time);
                cached(sound.file);
                m_out.real(sound.pitch);
                m_out.real(sound.pan);
                m_out.real(sound.gain);
            }
        }
        // autoPlay, -1 by default, uses the same signed code; the root node tree comes last.
        m_out.sint(doc.autoPlay);
        node(doc.root, doc.jsControlled);
        return m_out.bytes;
    }
};

// The same as Writer::write, for callers that only need the bytes.
inline std::vector<uint8_t> write(const Document& doc)
{
    return Writer::write(doc);
}

} // namespace ccbi

#endif
