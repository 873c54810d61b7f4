#pragma once
// Traditional ZIP encryption (the stream cipher keyed by a password). The
// system's ZIP library cannot be trusted with it: it is built without
// decryption, and its encryption reads the CRC table with the wrong element
// width. The engine reads with it and the packer writes with it.

#include <zlib.h>

#include <cstdint>
#include <string>

class vk_ZipCipher {
public:
    explicit vk_ZipCipher(const std::string& password) {
        for (char c : password) Update(static_cast<unsigned char>(c));
    }

    unsigned char Encrypt(unsigned char plain) {
        const unsigned char cipher = plain ^ KeyByte();
        Update(plain);
        return cipher;
    }

    unsigned char Decrypt(unsigned char cipher) {
        const unsigned char plain = cipher ^ KeyByte();
        Update(plain);
        return plain;
    }

private:
    unsigned char KeyByte() const {
        const uint32_t t = (keys[2] & 0xffff) | 2;
        return static_cast<unsigned char>((t * (t ^ 1)) >> 8);
    }

    void Update(unsigned char plain) {
        keys[0] = Crc(keys[0], plain);
        keys[1] = (keys[1] + (keys[0] & 0xff)) * 134775813u + 1;
        keys[2] = Crc(keys[2], static_cast<unsigned char>(keys[1] >> 24));
    }

    static uint32_t Crc(uint32_t crc, unsigned char byte) {
        static const z_crc_t* const table = get_crc_table();
        return static_cast<uint32_t>(table[(crc ^ byte) & 0xff]) ^ (crc >> 8);
    }

    uint32_t keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};
